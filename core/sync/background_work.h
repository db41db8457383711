#pragma once
// Work that runs behind the commands (clean-ups after a change) and must not
// outlive the program: each piece gets a stop token, and at exit every piece
// still running is asked to stop and awaited.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace launcher_core {

class BackgroundWork {
 public:
  BackgroundWork() = default;
  ~BackgroundWork() { stop_and_wait(); }
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Runs the work on a thread of its own; once stop_and_wait has begun, new
  // work is not started. False when it was not started.
  bool start(std::function<void(std::stop_token)> work);

  // Asks every running piece to stop and waits until all have ended (all but
  // the calling piece, when one of them calls).
  void stop_and_wait();

 private:
  struct Piece {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::mutex mutex_;
  bool closed_ = false;
  std::vector<Piece> pieces_;
};

}  // namespace launcher_core
