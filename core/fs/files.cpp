/*
 * Reads and saves whole files through POSIX descriptors. A JSON save becomes text first, then
 * takes the lock of its path, makes the parent folders and goes to replace_file, which fills a
 * temporary file, renames it over the target and, for a durable save, flushes the folder last.
 * Code that loads, changes and saves must hold one PathLock throughout; the save inside then locks
 * the same recursive mutex again.
 */
#include "core/fs/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <unordered_map>

namespace launcher_core {

Result<std::string> read_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail_errno(errno);
  std::string out;
  struct stat st {};
  // The size only saves reallocations. The loop below reads until the end of the file, so one that
  // grows, or reports 0 bytes yet has content, is still read whole.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before the close, which may overwrite errno.
      const int err = errno;
      ::close(fd);
      return fail_errno(err);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

namespace {

// Writes the whole of an open file, flushed to the disk when asked, and closes it.
Status write_and_close(int fd, std::string_view bytes, Flush flush) {
  Status written = write_all(fd, bytes);
  // The first error wins: a failed write skips the flush, and a later close error does not replace
  // it. The descriptor is closed in every case.
  if (written && flush == Flush::Durable && ::fsync(fd) != 0) written = fail_errno(errno);
  if (::close(fd) != 0 && written) written = fail_errno(errno);
  return written;
}

}  // namespace

Status write_file(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail_errno(errno);
  return write_and_close(fd, bytes, Flush::Skipped);
}

fs::path json_temp_path(const fs::path& target) {
  fs::path tmp = target;
  // "options.json" and "options" both give "options.json.tmp", in the same folder as the target,
  // so the rename stays within one folder.
  tmp.replace_extension("json.tmp");
  return tmp;
}

namespace {

// Gives every holder of one path the same mutex. The registry keeps weak pointers, so a mutex
// lives only as long as its holders. Keys are normalized as text, without asking the disk: "a/./b"
// and "a/b" share a mutex, while a relative and an absolute spelling of one file do not.
std::shared_ptr<std::recursive_mutex> mutex_for(const fs::path& path) {
  static std::mutex registry_mutex;
  static std::unordered_map<std::string, std::weak_ptr<std::recursive_mutex>> registry;
  const std::string key = path.lexically_normal().string();
  std::lock_guard lock(registry_mutex);
  auto& slot = registry[key];
  auto existing = slot.lock();
  if (existing) return existing;
  auto created = std::make_shared<std::recursive_mutex>();
  slot = created;
  // Expired entries are swept only when a new mutex brings the map above 256 entries. The new one
  // survives the sweep because `created` still owns it.
  if (registry.size() > 256) {
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
  }
  return created;
}

Status save_text(const fs::path& path, const std::string& text, Flush flush) {
  // The temporary name is fixed for a path, so without the lock two saves of it would write into
  // the same temporary file.
  PathLock lock(path);
  std::error_code ec;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail_io(ec);
  }
  return replace_file(path, json_temp_path(path), text, flush);
}

}  // namespace

Status replace_file(const fs::path& target, const fs::path& temp, std::string_view bytes, Flush flush) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // Nothing was made when the open fails: whatever is at that name is not ours.
  if (fd < 0) return fail_errno(errno);
  Status saved = write_and_close(fd, bytes, flush);
  if (saved && ::rename(temp.c_str(), target.c_str()) != 0) saved = fail_errno(errno);
  if (!saved) {
    ::unlink(temp.c_str());
    return saved;
  }
  // The new file is in place even when this fails; the failure is still
  // answered, as the save might not outlive a power loss.
  if (flush == Flush::Durable) return sync_folder(target.has_parent_path() ? target.parent_path() : ".");
  return {};
}

namespace {

Status sync_path(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return fail_errno(errno);
  Status synced;
  if (::fsync(fd) != 0) synced = fail_errno(errno);
  ::close(fd);
  return synced;
}

}  // namespace

Status sync_folder(const fs::path& folder) {
  return sync_path(folder, O_DIRECTORY);
}

Status sync_file(const fs::path& file) {
  return sync_path(file, O_NOFOLLOW);
}

// The mutex pointer is declared before the lock, so it is set first and destroyed last; the mutex
// is unlocked before its last owner can go.
PathLock::PathLock(const fs::path& path) : mutex_(mutex_for(path)), lock_(*mutex_) {}

std::string pretty_json(const nlohmann::ordered_json& value) {
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string pretty_json(const nlohmann::json& value) {
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string compact_json(const nlohmann::ordered_json& value) {
  // An indent of -1 puts everything on one line; the space given after it is then unused.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string compact_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Status write_json_atomic(const fs::path& path, const nlohmann::ordered_json& value, Flush flush) {
  return save_text(path, pretty_json(value), flush);
}

Status write_json_atomic(const fs::path& path, const nlohmann::json& value, Flush flush) {
  return save_text(path, pretty_json(value), flush);
}

std::uint64_t unix_now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  // A negative count cast to unsigned would turn into a huge time.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

Status create_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail_io(ec);
  return {};
}

bool path_exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool entry_exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Adds up the sizes of entries that are not folders; a folder's own size is left out, so one
// holding files of 100 and 50 bytes gives 150. An unreadable subfolder adds 0, and a file with two
// hard links in the tree counts twice.
std::uint64_t folder_size(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  if (!S_ISDIR(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
  std::uint64_t total = 0;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    total += folder_size(it->path());
  }
  return total;
}

}  // namespace launcher_core
