#include "core/fs/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace launcher_core {

Result<RegularFile> open_regular_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    if (errno == ELOOP) return fail(LauncherError::io_message("not a regular file: " + path.string()));
    return fail_errno(errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail_errno(errno);
  if (!S_ISREG(info.st_mode)) return fail(LauncherError::io_message("not a regular file: " + path.string()));
  // Back to blocking reads; a regular file never waited anyway.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return RegularFile{std::move(fd), static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace launcher_core
