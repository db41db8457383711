/*
 * Defines renameat2 and link so that the test program's calls arrive here, where two process-wide
 * atomics choose between a refusal and the real system call. The guard object sets both and its
 * destructor clears both, so only one guard should live at a time.
 */
#include "tests/support/refused_no_replace.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> refused_with{0};
std::atomic<bool> links_refused{false};

}  // namespace

// The program's own definitions come before the C library's.
extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  // Zero means that nothing is refused. A rename without RENAME_NOREPLACE passes through even
  // while a guard lives.
  if ((flags & RENAME_NOREPLACE) != 0 && refused_with.load() != 0) {
    errno = refused_with.load();
    return -1;
  }
  // Calls the kernel by number, because renameat2 by name would come straight back here.
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}

extern "C" int link(const char* from, const char* to) {
  if (links_refused.load()) {
    errno = EPERM;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_link, from, to));
}

namespace vantorel_test {

NoReplaceRefused::NoReplaceRefused(int error, bool hard_links) {
  refused_with.store(error);
  links_refused.store(!hard_links);
}

NoReplaceRefused::~NoReplaceRefused() {
  refused_with.store(0);
  links_refused.store(false);
}

}  // namespace vantorel_test
