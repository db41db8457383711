#pragma once
// A process that passes for a running game: a copy of /bin/sleep named
// "java", started on construction and killed on destruction.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

namespace vantorel_test {

class FakeGame {
 public:
  // Copies the executable to folder/bin/java and waits until the process
  // runs it; started() tells whether that happened.
  explicit FakeGame(const std::filesystem::path& folder);
  ~FakeGame();
  FakeGame(const FakeGame&) = delete;
  FakeGame& operator=(const FakeGame&) = delete;

  bool started() const { return started_; }
  std::uint32_t pid() const { return static_cast<std::uint32_t>(child_); }
  // Kills the process and reaps it.
  void stop();

 private:
  pid_t child_ = -1;
  bool started_ = false;
};

}  // namespace vantorel_test
