/*
 * Defines open so that the test program's calls arrive here, and refuses those asking for an
 * unnamed file while a guard object lives; other opens go on to the kernel. The flag is shared by
 * the whole process, so only one guard should live at a time.
 */
#include "tests/support/unnamed_files_refused.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

namespace {

std::atomic<bool> refused{false};

bool unnamed(int flags) {
  // O_TMPFILE includes the O_DIRECTORY bit, so all its bits must match; a test for any of them
  // would also catch the plain opening of a folder.
  return (flags & O_TMPFILE) == O_TMPFILE;
}

}  // namespace

// The program's own definitions come before the C library's.
extern "C" int open(const char* path, int flags, ...) {
  int mode = 0;
  // Callers pass a mode only with these flags, and reading an argument that was not passed is
  // undefined.
  if ((flags & O_CREAT) != 0 || unnamed(flags)) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, int);
    va_end(rest);
  }
  if (unnamed(flags) && refused.load()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  // Calls the kernel by number, since open by name would come back here. AT_FDCWD resolves
  // relative paths from the current folder, as open does.
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

namespace vantorel_test {

UnnamedFilesRefused::UnnamedFilesRefused() {
  refused.store(true);
}

UnnamedFilesRefused::~UnnamedFilesRefused() {
  refused.store(false);
}

}  // namespace vantorel_test
