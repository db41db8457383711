#pragma once
// Runs one blocking call on a thread of its own and waits for it a bounded
// time, so a service that never answers cannot freeze the caller.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace launcher_core {

// The call's result, or none when the thread could not start, ended by an
// exception, or had not ended after `limit`. In the last case `on_late` runs
// (to ask the call to give up) and the thread is left to finish on its own;
// it owns everything it touches, so it may outlive the caller.
template <class T>
std::optional<T> call_on_worker(std::function<T()> work, std::chrono::milliseconds limit,
                                const std::function<void()>& on_late = {}) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    std::optional<T> result;
  };
  auto shared = std::make_shared<Shared>();
  std::thread worker;
  try {
    worker = std::thread([shared, work = std::move(work)] {
      std::optional<T> result;
      try {
        result.emplace(work());
      } catch (...) {
      }
      std::lock_guard lock(shared->mutex);
      shared->result = std::move(result);
      shared->done = true;
      shared->done_cv.notify_all();
    });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  std::unique_lock lock(shared->mutex);
  if (!shared->done_cv.wait_for(lock, limit, [&] { return shared->done; })) {
    lock.unlock();
    if (on_late) on_late();
    worker.detach();
    return std::nullopt;
  }
  lock.unlock();
  worker.join();
  return std::move(shared->result);
}

}  // namespace launcher_core
