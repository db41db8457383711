/*
 * Forks a child that runs the change under a step-counting watcher, and learns through a pipe
 * where the child ended. The parent reads until the pipe closes, then reaps the child, and only
 * after a clean exit status does it take the text as the result.
 */
#include "tests/support/killed_at_step.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

#include "core/fs/change_steps.h"

namespace vantorel_test {

namespace {

// The child's own copies; a watcher is a plain function.
int steps_left = 0;
int report_fd = -1;

void stop_here(std::string_view step) {
  // With an index of 2 the counter reads 2, then 1, and those steps pass; at the third step it
  // reads 0 and the child ends there. _exit runs no destructors, so nothing the change holds open
  // is tidied up.
  if (steps_left-- > 0) return;
  (void)!::write(report_fd, step.data(), step.size());
  ::_exit(0);
}

}  // namespace

std::optional<std::string> run_killed_at_step(int index, const std::function<void()>& change) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(fds[0]);
    steps_left = index;
    report_fd = fds[1];
    launcher_core::watch_change_steps(&stop_here);
    change();
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent has closed its own write end by now; while it stayed open, read would never give
  // the 0 that ends this loop.
  std::string step;
  char buffer[256];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    step.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the change's child failed");
  if (step.empty()) return std::nullopt;
  return step;
}

}  // namespace vantorel_test
