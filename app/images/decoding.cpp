#include "app/images/decoding.h"

#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace vantorel {

struct Decoding::State {
  std::size_t permits;
  std::mutex mutex;
  std::deque<std::function<void()>> queue;
  std::size_t running = 0;
};

// Works through the queue while it holds a permit, then gives it back. The
// state is shared, so runners outlive the Decoding that started them.
void Decoding::run_queue(const std::shared_ptr<State>& state) {
  while (true) {
    std::function<void()> work;
    {
      std::lock_guard lock(state->mutex);
      if (state->queue.empty()) {
        --state->running;
        return;
      }
      work = std::move(state->queue.front());
      state->queue.pop_front();
    }
    try {
      work();
    } catch (...) {
      // The work's own answer goes with it; the permit must not.
    }
  }
}

Decoding::Decoding(std::size_t permits) : state_(std::make_shared<State>()) {
  state_->permits = permits;
}

void Decoding::submit(std::function<void()> work) {
  std::unique_lock lock(state_->mutex);
  state_->queue.push_back(std::move(work));
  if (state_->running >= state_->permits) return;
  ++state_->running;
  lock.unlock();
  try {
    std::thread([state = state_] { run_queue(state); }).detach();
  } catch (const std::system_error&) {
    std::deque<std::function<void()>> dropped;
    lock.lock();
    --state_->running;
    // With a runner left the queue still drains; without one nothing would
    // ever take these works.
    if (state_->running == 0) dropped.swap(state_->queue);
    lock.unlock();
  }
}

}  // namespace vantorel
