#include "core/fs/rename_no_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace launcher_core {

namespace fs = std::filesystem;

Status rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EINVAL: this file system has no such rename; ENOSYS: neither has the kernel.
  if (errno == EINVAL || errno == ENOSYS) return rename_over_placeholder(from, to);
  return fail_errno(errno);
}

Status rename_over_placeholder(const fs::path& from, const fs::path& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return fail_errno(errno);
  const bool folder = S_ISDIR(st.st_mode);
  if (folder) {
    if (::mkdir(to.c_str(), 0700) != 0) return fail_errno(errno);
  } else {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail_errno(errno);
    ::close(fd);
  }
  // A folder can only replace an empty folder, a file only a file: the
  // placeholder is taken over whole, or it was filled meanwhile and the
  // rename fails.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int err = errno;
    if (folder) {
      ::rmdir(to.c_str());
    } else {
      ::unlink(to.c_str());
    }
    return fail_errno(err);
  }
  return {};
}

}  // namespace launcher_core
