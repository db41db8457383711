#include "core/fs/staged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace launcher_core {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFileMode = 0666;

// The link through which a file without a name can be given one.
std::string fd_link(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

fs::path part_path(const fs::path& target) {
  fs::path part = target;
  part += ".part";
  return part;
}

StagedFile::StagedFile(fs::path target, int fd, bool named)
    : target_(std::move(target)), fd_(fd), named_(named) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), fd_(std::exchange(other.fd_, -1)), named_(other.named_) {}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<StagedFile> StagedFile::create(const fs::path& target, Staging staging) {
  if (staging == Staging::Unnamed) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
    if (unnamed >= 0) return StagedFile(target, unnamed, false);
  }
  // File systems without unnamed files refuse in several ways; a missing or
  // unwritable folder fails the named file below with its own error.
  const int named = ::open(part_path(target).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
  if (named < 0) return fail_errno(errno);
  return StagedFile(target, named, true);
}

Status StagedFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status StagedFile::close_file() {
  if (::close(std::exchange(fd_, -1)) != 0) return fail_errno(errno);
  return {};
}

Status StagedFile::commit() {
  const fs::path part = part_path(target_);
  if (!named_) {
    if (::linkat(AT_FDCWD, fd_link(fd_).c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return close_file();
    }
    // A file already there is replaced the way a named file replaces it.
    if (errno != EEXIST) return fail_errno(errno);
    if (::unlink(part.c_str()) != 0 && errno != ENOENT) return fail_errno(errno);
    if (::linkat(AT_FDCWD, fd_link(fd_).c_str(), AT_FDCWD, part.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return fail_errno(errno);
    }
  }
  LC_TRY(close_file());
  if (::rename(part.c_str(), target_.c_str()) != 0) return fail_errno(errno);
  return {};
}

Status StagedFile::discard() {
  LC_TRY(close_file());
  if (named_ && ::unlink(part_path(target_).c_str()) != 0) return fail_errno(errno);
  return {};
}

}  // namespace launcher_core
