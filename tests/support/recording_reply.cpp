/*
 * Collects answers and events under a mutex and wakes waiting tests through a condition variable,
 * so a test can follow work done on other threads without sleeping for a fixed time. The getters
 * give copies, which stay valid while more arrives.
 */
#include "tests/support/recording_reply.h"

#include <chrono>

namespace vantorel_test {
namespace {
// Only a safety net for a broken build: the tests never wait this long.
constexpr auto kGiveUp = std::chrono::seconds(30);
}  // namespace

void RecordingReply::record(Kind kind, std::string text) {
  // Runs before the lock is taken, so an override may block or call answers() without a deadlock.
  before_record();
  std::lock_guard lock(mutex_);
  // Keeps the id of the thread that gave the answer, so a test can check where it came from.
  answers_.push_back({kind, std::move(text), std::this_thread::get_id()});
  cv_.notify_all();
}

std::vector<RecordingReply::Answer> RecordingReply::answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

std::optional<RecordingReply::Answer> RecordingReply::wait() const {
  std::unique_lock lock(mutex_);
  // The condition is checked before sleeping, so an answer that came before this call is returned
  // at once.
  if (!cv_.wait_for(lock, kGiveUp, [&] { return !answers_.empty(); })) return std::nullopt;
  return answers_.front();
}

void RecordingEvents::emit(const std::string& event, const std::string& payload_json) {
  std::lock_guard lock(mutex_);
  events_.push_back({event, payload_json});
  cv_.notify_all();
}

std::vector<RecordingEvents::Event> RecordingEvents::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool RecordingEvents::wait_for(std::size_t count) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, kGiveUp, [&] { return events_.size() >= count; });
}

}  // namespace vantorel_test
