/*
 * Forks a child that execs a copy of sleep under the name java, and finishes construction only
 * once the launcher counts it as running.
 */
#include "tests/support/fake_game.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "core/instances/instance_store.h"

namespace vantorel_test {

FakeGame::FakeGame() {
  const auto java = dir_ / "bin/java";
  std::filesystem::create_directories(java.parent_path());
  std::filesystem::copy_file("/bin/sleep", java);
  std::filesystem::permissions(java, std::filesystem::perms::owner_all);
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    execl(java.c_str(), "java", "60", static_cast<char*>(nullptr));
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  // The executable is replaced by exec shortly after fork; wait for it.
  for (int i = 0; i < 500; ++i) {
    if (launcher_core::is_game_running(pid())) return;
    usleep(10'000);
  }
  // A throwing constructor runs no destructor, so the child is ended here.
  stop();
  throw std::runtime_error("the fake game did not start");
}

FakeGame::~FakeGame() { stop(); }

void FakeGame::stop() {
  // Also keeps kill from being given -1, which would signal every process it may.
  if (child_ <= 0) return;
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
  child_ = -1;
}

}  // namespace vantorel_test
