#pragma once
// The admission of picture requests: at most three are worked on at a time,
// in the order they came, so a page that asks for many thumbnails at once
// does not decode them all together. A waiting request holds no thread.

#include <cstddef>
#include <functional>
#include <memory>

namespace vantorel {

inline constexpr std::size_t kDecodingPermits = 3;

class Decoding {
 public:
  explicit Decoding(std::size_t permits = kDecodingPermits);

  // Queues the work and returns at once. It runs on a thread of its own as
  // soon as fewer than `permits` works are running; a work holds its permit
  // until it returns. Work that cannot be started (no thread could be made
  // while none runs) is dropped with everything it holds.
  void submit(std::function<void()> work);

 private:
  struct State;
  static void run_queue(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

}  // namespace vantorel
