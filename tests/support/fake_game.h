#pragma once
// A live process that counts as a running game: its executable is named
// "java" (a copy of sleep). Killed and reaped when the object goes.

#include <sys/types.h>

#include <cstdint>

#include "tests/support/temp_dir.h"

namespace vantorel_test {

class FakeGame {
 public:
  FakeGame();
  ~FakeGame();
  FakeGame(const FakeGame&) = delete;
  FakeGame& operator=(const FakeGame&) = delete;

  std::uint32_t pid() const { return static_cast<std::uint32_t>(child_); }
  // Ends the process now; it no longer counts as running afterwards.
  void stop();

 private:
  TempDir dir_;
  pid_t child_ = -1;
};

}  // namespace vantorel_test
