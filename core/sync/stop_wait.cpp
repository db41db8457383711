/*
 * Waits on a condition that stays false, so only the timeout or a stop request ends the sleep.
 */
#include "core/sync/stop_wait.h"

#include <condition_variable>
#include <mutex>

namespace launcher_core {

bool sleep_for(std::chrono::milliseconds duration, std::stop_token stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  cv.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace launcher_core
