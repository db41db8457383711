/*
 * Serves waiters by ticket: the one at the front of the queue takes held_ once it is clear, and
 * its Guard clears it again on release. mutex_ covers these fields only briefly, not for as long
 * as the lock is held.
 */
#include "core/sync/fifo_mutex.h"

#include <algorithm>

namespace launcher_core {

void FifoMutex::Guard::release() {
  if (owner_ != nullptr) {
    owner_->unlock();
    owner_ = nullptr;
  }
}

Result<FifoMutex::Guard> FifoMutex::lock(std::stop_token stop, const std::function<void()>& on_wait) {
  std::unique_lock lk(mutex_);
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
  if (!held_ && queue_.empty()) {
    held_ = true;
    return Guard(this);
  }
  const std::uint64_t ticket = next_ticket_++;
  queue_.push_back(ticket);
  // The ticket is already queued, so the caller keeps its place while the callback runs without
  // mutex_.
  if (on_wait) {
    lk.unlock();
    on_wait();
    lk.lock();
  }
  const bool acquired = cv_.wait(lk, stop, [&] { return !held_ && queue_.front() == ticket; });
  if (!acquired) {
    // A cancelled ticket left at the front would block every later one; the others are woken to
    // look at the front again.
    queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
    lk.unlock();
    cv_.notify_all();
    return fail(ErrorKind::Cancelled);
  }
  queue_.pop_front();
  held_ = true;
  return Guard(this);
}

std::optional<FifoMutex::Guard> FifoMutex::try_lock() {
  std::lock_guard lk(mutex_);
  if (held_ || !queue_.empty()) return std::nullopt;
  held_ = true;
  return Guard(this);
}

bool FifoMutex::is_locked() const {
  std::lock_guard lk(mutex_);
  return held_;
}

void FifoMutex::unlock() {
  {
    std::lock_guard lk(mutex_);
    held_ = false;
  }
  // Only the front ticket may proceed, and waking a single waiter could pick another.
  cv_.notify_all();
}

}  // namespace launcher_core
