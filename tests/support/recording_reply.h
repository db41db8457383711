#pragma once
// A Reply and an EventSink that record what they receive, for command tests.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/command_bridge.h"

namespace vantorel_test {

class RecordingReply : public vantorel::Reply {
 public:
  enum class Kind { Ok, Error, Refused };
  struct Answer {
    Kind kind;
    std::string text;
    std::thread::id thread;
  };

  void ok(std::string json) override { record(Kind::Ok, std::move(json)); }
  void error(std::string json) override { record(Kind::Error, std::move(json)); }
  void refused(std::string text) override { record(Kind::Refused, std::move(text)); }

  // The answers so far (a correct caller gives at most one).
  std::vector<Answer> answers() const;
  // Waits for the first answer; none if it does not come within a generous bound.
  std::optional<Answer> wait() const;

 protected:
  virtual void before_record() {}

 private:
  void record(Kind kind, std::string text);
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<Answer> answers_;
};

class RecordingEvents : public vantorel::EventSink {
 public:
  struct Event {
    std::string name;
    std::string payload;
  };
  void emit(const std::string& event, const std::string& payload_json) override;
  std::vector<Event> events() const;
  // Waits until at least `count` events arrived; false if they do not come.
  bool wait_for(std::size_t count) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<Event> events_;
};

}  // namespace vantorel_test
