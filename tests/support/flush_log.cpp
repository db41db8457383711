/*
 * Replaces fsync for the whole program so that tests can see which files were flushed, and in what
 * order, while a FlushLog is alive.
 */
#include "tests/support/flush_log.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<bool> logging{false};
std::mutex log_mutex;
std::vector<vantorel_test::FileIdentity>& log() {
  static std::vector<vantorel_test::FileIdentity> flushed;
  return flushed;
}

}  // namespace

// The program's own definition comes before the C library's.
extern "C" int fsync(int fd) {
  if (logging.load()) {
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
      const std::lock_guard lock(log_mutex);
      // Device and inode stay the same when the file is renamed on its file system. The entry is
      // made before the flush, whatever its result.
      log().push_back({info.st_dev, info.st_ino});
    }
  }
  // Goes straight to the kernel, since calling fsync here would call this function again.
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace vantorel_test {

FileIdentity identity_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino};
}

FlushLog::FlushLog() {
  const std::lock_guard lock(log_mutex);
  // The log is shared by all FlushLog objects, so a new one drops what was recorded before.
  log().clear();
  logging.store(true);
}

FlushLog::~FlushLog() {
  logging.store(false);
  const std::lock_guard lock(log_mutex);
  log().clear();
}

std::optional<std::size_t> FlushLog::first_flush_of(const FileIdentity& file) const {
  const std::lock_guard lock(log_mutex);
  const auto found = std::find(log().begin(), log().end(), file);
  if (found == log().end()) return std::nullopt;
  // After flushes of A, B, A this gives 0 for A and 1 for B.
  return static_cast<std::size_t>(found - log().begin());
}

}  // namespace vantorel_test
