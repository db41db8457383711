#pragma once
// A lock served in arrival order whose waits end when the waiter's job is
// cancelled. Held across a whole installation or clean-up.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include "core/error.h"

namespace launcher_core {

class FifoMutex {
 public:
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }
    void release();
    bool owns() const { return owner_ != nullptr; }

   private:
    friend class FifoMutex;
    explicit Guard(FifoMutex* owner) : owner_(owner) {}
    FifoMutex* owner_ = nullptr;
  };

  // Waits for the lock in arrival order. `on_wait` runs once, before waiting,
  // when the lock is not free at once. A stopped token gives Cancelled.
  Result<Guard> lock(std::stop_token stop, const std::function<void()>& on_wait = {});
  // The lock when it is free and nobody waits, else none.
  std::optional<Guard> try_lock();
  bool is_locked() const;

 private:
  void unlock();
  mutable std::mutex mutex_;
  std::condition_variable_any cv_;
  bool held_ = false;
  std::uint64_t next_ticket_ = 0;
  std::deque<std::uint64_t> queue_;
};

// A value behind a FifoMutex, reached only while holding it.
template <class T>
class FifoGuarded {
 public:
  class Access {
   public:
    T& operator*() { return *value_; }
    T* operator->() { return value_; }

   private:
    friend class FifoGuarded;
    Access(FifoMutex::Guard guard, T* value) : guard_(std::move(guard)), value_(value) {}
    FifoMutex::Guard guard_;
    T* value_;
  };
  Result<Access> lock(std::stop_token stop) {
    auto guard = mutex_.lock(stop);
    if (!guard) return std::unexpected(std::move(guard).error());
    return Access(std::move(*guard), &value_);
  }

 private:
  FifoMutex mutex_;
  T value_{};
};

}  // namespace launcher_core
