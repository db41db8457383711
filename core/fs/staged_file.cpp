#include "core/fs/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace launcher_core {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFileMode = 0666;

// The link of an open file under the folder of descriptor links, when that
// link leads to this very file; empty where it cannot be reached (no /proc in
// a sandbox or container), since such a file could never be given its name.
std::string reachable_link(std::string_view descriptor_links, int fd) {
  std::string link(descriptor_links);
  link += '/';
  link += std::to_string(fd);
  struct stat via {};
  struct stat own {};
  if (::stat(link.c_str(), &via) != 0 || ::fstat(fd, &own) != 0) return {};
  if (via.st_dev != own.st_dev || via.st_ino != own.st_ino) return {};
  return link;
}

}  // namespace

fs::path part_path(const fs::path& target) {
  fs::path part = target;
  part += ".part";
  return part;
}

StagedFile::StagedFile(fs::path target, int fd, std::string link, bool part_made)
    : target_(std::move(target)), fd_(fd), link_(std::move(link)), part_made_(part_made) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      fd_(std::exchange(other.fd_, -1)),
      link_(std::move(other.link_)),
      part_made_(std::exchange(other.part_made_, false)) {}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (part_made_) ::unlink(part_path(target_).c_str());
}

Result<StagedFile> StagedFile::create(const fs::path& target, Staging staging,
                                      std::string_view descriptor_links) {
  if (staging == Staging::Unnamed) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
    if (unnamed >= 0) {
      std::string link = reachable_link(descriptor_links, unnamed);
      if (!link.empty()) return StagedFile(target, unnamed, std::move(link), false);
      ::close(unnamed);
    }
  }
  // File systems without unnamed files refuse in several ways; a missing or
  // unwritable folder fails the named file below with its own error.
  const int named = ::open(part_path(target).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
  if (named < 0) return fail_errno(errno);
  return StagedFile(target, named, {}, true);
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
  if (!named()) {
    if (::linkat(AT_FDCWD, link_.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      // The target is in place; a part an earlier run left is only clutter
      // now, so failing to remove it does not undo the commit.
      ::unlink(part.c_str());
      return close_file();
    }
    // A file already there is replaced the way a named file replaces it.
    if (errno != EEXIST) return fail_errno(errno);
    if (::unlink(part.c_str()) != 0 && errno != ENOENT) return fail_errno(errno);
    if (::linkat(AT_FDCWD, link_.c_str(), AT_FDCWD, part.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return fail_errno(errno);
    }
    part_made_ = true;
  }
  LC_TRY(close_file());
  if (::rename(part.c_str(), target_.c_str()) != 0) return fail_errno(errno);
  part_made_ = false;
  return {};
}

Status StagedFile::discard() {
  // The part goes even when the close fails: nothing will ever name it.
  const Status closed = fd_ >= 0 ? close_file() : Status{};
  if (std::exchange(part_made_, false) && ::unlink(part_path(target_).c_str()) != 0) return fail_errno(errno);
  return closed;
}

}  // namespace launcher_core
