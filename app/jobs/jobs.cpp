/*
 * Keeps one stop source per running key under a mutex; start hands out a JobSlot, whose destructor
 * calls finish to erase the key.
 */
#include "app/jobs/jobs.h"

namespace vantorel {

using launcher_core::ErrorKind;

// The source loses its owner, so only the new slot frees the key.
JobSlot::JobSlot(JobSlot&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      key_(std::move(other.key_)),
      stop_(std::move(other.stop_)) {}

JobSlot::~JobSlot() {
  if (owner_ != nullptr) owner_->finish(key_);
}

launcher_core::Result<JobSlot> Jobs::start(std::string key) {
  std::lock_guard lock(mutex_);
  if (running_.contains(key)) return launcher_core::fail(ErrorKind::Busy);
  std::stop_source stop;
  // The map and the slot hold copies that share one stop state, so cancel reaches the job's token.
  running_.emplace(key, stop);
  return JobSlot(this, std::move(key), std::move(stop));
}

bool Jobs::cancel(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = running_.find(key);
  if (it == running_.end()) return false;
  it->second.request_stop();
  return true;
}

bool Jobs::is_running(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return running_.find(key) != running_.end();
}

void Jobs::finish(const std::string& key) {
  std::lock_guard lock(mutex_);
  running_.erase(key);
}

launcher_core::Status ensure_idle(const Jobs& jobs, std::string_view id) {
  if (jobs.is_running(id)) return launcher_core::fail(ErrorKind::Busy);
  return {};
}

}  // namespace vantorel
