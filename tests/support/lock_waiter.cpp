#include "tests/support/lock_waiter.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace vantorel_test {

namespace {

// The first word of the thread's current system call: its number while it
// sleeps in one, "running" while it runs.
std::string current_call(pid_t thread) {
  std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
  std::string word;
  in >> word;
  return word;
}

}  // namespace

pid_t kernel_thread_id() {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool waits_for_a_lock(pid_t thread) {
  return current_call(thread) == std::to_string(SYS_futex);
}

bool thread_waits_visible() {
  return !current_call(kernel_thread_id()).empty();
}

}  // namespace vantorel_test
