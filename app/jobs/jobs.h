#pragma once
// Long work runs as a job under a key: at most one job per key at a time, the
// page cancels a job by its key, and its progress is tagged with the key.
//
// Keys are an instance id (play, install_instance, export and publish of one
// instance share it) or one of "import", "update", "sign-in".

#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/error.h"

namespace vantorel {

class Jobs;

// A key held by a running job. Destroying the slot frees the key, so the key
// is free again whatever way the job ends.
class JobSlot {
 public:
  JobSlot(JobSlot&& other) noexcept;
  JobSlot& operator=(JobSlot&&) = delete;
  ~JobSlot();

  // What every wait of the job takes, so that a cancel ends the wait.
  std::stop_token token() const { return stop_.get_token(); }
  bool stop_requested() const { return stop_.stop_requested(); }

 private:
  friend class Jobs;
  JobSlot(Jobs* owner, std::string key, std::stop_source stop)
      : owner_(owner), key_(std::move(key)), stop_(std::move(stop)) {}
  Jobs* owner_;
  std::string key_;
  std::stop_source stop_;
};

class Jobs {
 public:
  Jobs() = default;
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  // Reserves the key, or fails with Busy while a job holds it. Checking and
  // reserving are one step for every other caller.
  launcher_core::Result<JobSlot> start(std::string key);
  // Asks the job under the key to stop; false when no job runs under it.
  // The key stays taken until the job itself has ended.
  bool cancel(std::string_view key);
  bool is_running(std::string_view key) const;

 private:
  friend class JobSlot;
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  void finish(const std::string& key);

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::stop_source, KeyHash, std::equal_to<>> running_;
};

// Busy while a job runs under the instance id. It does not reserve the key.
launcher_core::Status ensure_idle(const Jobs& jobs, std::string_view id);

// Runs `work(stop_token)` as the job under `key` and gives its result, Busy
// when the key is taken (the work is then not run), or Cancelled when the job
// was cancelled and did not finish with a value. A job that completes despite
// a late cancel keeps its value.
template <class Work>
auto run_job(Jobs& jobs, std::string key, Work&& work) -> decltype(work(std::stop_token{})) {
  auto slot = jobs.start(std::move(key));
  if (!slot) return std::unexpected(std::move(slot).error());
  auto result = std::forward<Work>(work)(slot->token());
  if (!result && slot->stop_requested()) return launcher_core::fail(launcher_core::ErrorKind::Cancelled);
  return result;
}

}  // namespace vantorel
