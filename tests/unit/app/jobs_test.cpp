/*
 * Exercises run_job, ensure_idle and cancel, which meet in one Jobs object under string keys, and
 * then progress_reporter, which turns stage calls into events. Jobs that must overlap run on other
 * threads, and promises or recorded events, not sleeps, tell the test when a job has reached the
 * point of interest. The tests with a CommandHarness join the parts: the cancel command, the
 * install lock and the event sink work on the same context.
 */
#include "app/jobs/jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "app/dispatch/answer.h"
#include "app/jobs/progress_reporter.h"
#include "core/sync/stop_wait.h"
#include "tests/support/command_harness.h"

using namespace vantorel;
using launcher_core::ErrorKind;
using launcher_core::JobStage;
using launcher_core::Result;
using vantorel_test::CommandHarness;
using vantorel_test::RecordingEvents;
using vantorel_test::RecordingReply;

namespace {

// A job that holds its key until the test lets it finish.
class HeldJob {
 public:
  // Returns once the job body is running, so the key is surely taken when the test goes on. The
  // key must be free beforehand: a refused job would not run its body, and the wait at the end
  // would not return. The thread keeps a reference to jobs and a pointer to this object, so jobs
  // must outlive it.
  HeldJob(Jobs& jobs, std::string key) {
    result_ = std::async(std::launch::async, [this, &jobs, key = std::move(key)] {
      return run_job(jobs, key, [this](std::stop_token) -> Result<int> {
        started_.set_value();
        release_.get_future().wait();
        return 7;
      });
    });
    started_.get_future().wait();
  }
  // Has to be called exactly once. A second call would throw from the promise, and without a call
  // the destructor of result_ would wait for a job that nobody releases.
  Result<int> finish() {
    release_.set_value();
    return result_.get();
  }

 private:
  std::promise<void> started_;
  std::promise<void> release_;
  // Declared last so that it is destroyed first: a future from std::async waits for its thread,
  // which still uses the two promises above.
  std::future<Result<int>> result_;
};

// Gives the text that would be sent as the answer, so that errors can be compared with code and
// detail, and a value such as 7 as "7".
std::string answer_text(const Result<int>& result) {
  if (!result) return error_answer(result.error()).text;
  return value_answer(*result).text;
}

}  // namespace

TEST(Jobs, ASecondJobUnderARunningKeyIsBusyAndNeverRuns) {
  Jobs jobs;
  HeldJob first(jobs, "inst-1");
  bool ran = false;
  const auto second = run_job(jobs, "inst-1", [&](std::stop_token) -> Result<int> {
    ran = true;
    return 1;
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(answer_text(second), R"({"code":"busy","detail":"the instance is busy"})");
  EXPECT_EQ(ensure_idle(jobs, "inst-1").error().kind(), ErrorKind::Busy);
  // Fixed keys that are no instance id answer the same.
  HeldJob import(jobs, "import");
  EXPECT_EQ(run_job(jobs, "import", [](std::stop_token) -> Result<int> { return 1; }).error().kind(),
            ErrorKind::Busy);
  // The import ends while "inst-1" is still held, so finishing one key does not depend on another.
  EXPECT_EQ(import.finish(), 7);

  EXPECT_EQ(first.finish(), 7);
  EXPECT_TRUE(ensure_idle(jobs, "inst-1").has_value());
  // A key can be used again as soon as its job has ended.
  EXPECT_EQ(run_job(jobs, "inst-1", [](std::stop_token) -> Result<int> { return 2; }), 2);
}

TEST(Jobs, JobsOfDifferentKeysRunSideBySide) {
  Jobs jobs;
  HeldJob a(jobs, "a");
  HeldJob b(jobs, "b");
  EXPECT_TRUE(ensure_idle(jobs, "c").has_value());
  EXPECT_EQ(ensure_idle(jobs, "a").error().kind(), ErrorKind::Busy);
  // The job that started last ends first. The key "a" has to stay busy after it, since a job frees
  // its own key and no other.
  EXPECT_EQ(b.finish(), 7);
  EXPECT_EQ(ensure_idle(jobs, "a").error().kind(), ErrorKind::Busy);
  EXPECT_EQ(a.finish(), 7);
  EXPECT_FALSE(jobs.is_running("a"));
  EXPECT_FALSE(jobs.is_running("b"));
}

TEST(Jobs, FailuresPassThroughAndFreeTheKey) {
  Jobs jobs;
  const auto failed = run_job(jobs, "k", [](std::stop_token) -> Result<int> {
    return launcher_core::fail(ErrorKind::Network, "Couldn't connect to server");
  });
  // The debug form shows kind and detail together, so a changed kind or a rewritten message would
  // fail here.
  EXPECT_EQ(failed.error().debug(), R"(Network("Couldn't connect to server"))");
  EXPECT_FALSE(jobs.is_running("k"));
  EXPECT_EQ(run_job(jobs, "k", [](std::stop_token) -> Result<int> { return 3; }), 3);
}

TEST(Jobs, ACancelAfterTheLastWaitKeepsTheJobsValue) {
  Jobs jobs;
  // The job is cancelled after it is past every wait: its value stands.
  const auto done = run_job(jobs, "k", [&](std::stop_token) -> Result<int> {
    // The job cancels itself from within, where its key is certain to be registered. It then
    // returns without looking at its stop token.
    jobs.cancel("k");
    return 5;
  });
  EXPECT_EQ(done, 5);
  // A job that fails after a cancel answers cancelled, whatever its own error.
  const auto failed = run_job(jobs, "k", [&](std::stop_token) -> Result<int> {
    // The same cancel followed by an error: the stop request outweighs the network error, whose
    // "aborted" does not reach the answer.
    jobs.cancel("k");
    return launcher_core::fail(ErrorKind::Network, "aborted");
  });
  EXPECT_EQ(answer_text(failed), R"({"code":"cancelled","detail":"cancelled"})");
  EXPECT_FALSE(jobs.is_running("k"));
}

TEST(Jobs, CancelWhileQueuedOnTheInstallLockAnswersCancelledAndFreesTheKey) {
  CommandHarness harness;
  const auto& launcher = harness.context().launcher;
  Jobs& jobs = *harness.context().jobs;
  // With the lock held here, the job below has to queue for it.
  auto held = launcher.install_lock().lock(std::stop_token{});
  ASSERT_TRUE(held);

  auto job = std::async(std::launch::async, [&] {
    auto report = progress_reporter(harness.context().app, "inst-1");
    return run_job(jobs, "inst-1", [&, report](std::stop_token stop) -> Result<int> {
      // The callback given to lock sends the queued report when the lock is not free. When the
      // wait is cancelled the macro returns the error from the lambda, so the preparing report
      // below it is not reached.
      LC_TRY_ASSIGN(auto guard, launcher.install_lock().lock(stop, [&] { report(JobStage::Queued, 0, 0); }));
      report(JobStage::Preparing, 0, 0);
      return 1;
    });
  });
  // The queued report shows the job is waiting for the lock.
  ASSERT_TRUE(harness.events().wait_for(1));
  // Sent after the queued report has been seen. A cancel that came before the job had taken its
  // key would find nothing to stop, and the job would go on waiting.
  const auto cancel = harness.call("cancel", R"({"id":"inst-1"})");
  EXPECT_EQ(cancel.kind, RecordingReply::Kind::Ok);
  EXPECT_EQ(cancel.text, "null");

  EXPECT_EQ(answer_text(job.get()), R"({"code":"cancelled","detail":"cancelled"})");
  EXPECT_FALSE(jobs.is_running("inst-1"));
  // A single event proves that the job ended at the lock and did not go on to the preparing stage.
  ASSERT_EQ(harness.events().events().size(), 1u);
  EXPECT_EQ(harness.events().events()[0].payload, R"({"id":"inst-1","stage":"queued","done":0,"total":0})");

  // The cancelled waiter left the queue: the next holder gets the lock at once.
  held->release();
  EXPECT_TRUE(launcher.install_lock().try_lock().has_value());
  EXPECT_EQ(run_job(jobs, "inst-1", [](std::stop_token) -> Result<int> { return 4; }), 4);
}

TEST(Jobs, CancelEndsASleepingJob) {
  Jobs jobs;
  std::promise<void> started;
  auto job = std::async(std::launch::async, [&] {
    return run_job(jobs, "sign-in", [&](std::stop_token stop) -> Result<int> {
      started.set_value();
      // The sleep gives false when the stop token ends it early. If a cancel did not wake it, the
      // test would sit here for ten minutes.
      if (!launcher_core::sleep_for(std::chrono::minutes(10), stop))
        return launcher_core::fail(ErrorKind::Cancelled);
      return 1;
    });
  });
  started.get_future().wait();
  // cancel gives true when it finds a job under the key. The second call below comes after the job
  // has ended and gives false.
  EXPECT_TRUE(jobs.cancel("sign-in"));
  EXPECT_EQ(job.get().error().kind(), ErrorKind::Cancelled);
  EXPECT_FALSE(jobs.cancel("sign-in"));
}

TEST(Jobs, CancelOfAnUnknownKeyAnswersNullAndChangesNothing) {
  CommandHarness harness;
  Jobs& jobs = *harness.context().jobs;
  HeldJob other(jobs, "other");
  for (int i = 0; i < 2; ++i) {
    const auto answer = harness.call("cancel", R"({"id":"nothing"})");
    EXPECT_EQ(answer.kind, RecordingReply::Kind::Ok);
    EXPECT_EQ(answer.text, "null");
  }
  // The running job under the other key must be untouched by both cancels.
  EXPECT_TRUE(jobs.is_running("other"));
  EXPECT_EQ(other.finish(), 7);
  // Cancelling the same ended job twice is just as harmless.
  EXPECT_EQ(harness.call("cancel", R"({"id":"other"})").text, "null");
  EXPECT_EQ(harness.call("cancel", R"({"id":"other"})").text, "null");
}

TEST(Progress, EachCallEmitsOneEventInOrderWithItsPayload) {
  auto events = std::make_shared<RecordingEvents>();
  AppHandle app;
  app.events = events;
  auto report = progress_reporter(app, "inst-1");
  // A copy of the reporter sends to the same sink, so its event has to appear in sequence between
  // those of the original.
  auto copy = report;
  report(JobStage::Queued, 0, 0);
  report(JobStage::Checking, 3, 120);
  // The largest 64-bit unsigned number must come out with all its digits, neither rounded nor
  // negative. It also exceeds the total of 0, which is passed on as given.
  copy(JobStage::Downloading, 18446744073709551615ull, 0);
  report(JobStage::SigningIn, 0, 0);
  report(JobStage::Starting, 1, 1);
  const auto got = events->events();
  ASSERT_EQ(got.size(), 5u);
  const char* payloads[] = {
      R"({"id":"inst-1","stage":"queued","done":0,"total":0})",
      R"({"id":"inst-1","stage":"checking","done":3,"total":120})",
      R"({"id":"inst-1","stage":"downloading","done":18446744073709551615,"total":0})",
      R"({"id":"inst-1","stage":"signingIn","done":0,"total":0})",
      R"({"id":"inst-1","stage":"starting","done":1,"total":1})",
  };
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, "progress");
    EXPECT_EQ(got[i].payload, payloads[i]);
  }
}

TEST(Progress, ReportsFromManyThreadsAreAllDelivered) {
  auto events = std::make_shared<RecordingEvents>();
  AppHandle app;
  app.events = events;
  const auto report = progress_reporter(app, "k");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread has its own copy of the reporter, and all copies share one sink. With 4 threads
    // of 50 reports, 200 events must arrive; their order across threads is left open.
    threads.emplace_back([report] {
      for (int i = 0; i < 50; ++i) report(JobStage::Downloading, static_cast<std::uint64_t>(i), 50);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(events->events().size(), 200u);
}

namespace {
// Throws on each event, so a report through it gets by only if the reporter catches the exception.
class ThrowingEvents : public EventSink {
 public:
  void emit(const std::string&, const std::string&) override { throw std::runtime_error("window gone"); }
};
}  // namespace

TEST(Progress, AFailingOrMissingSinkNeverFailsTheJob) {
  AppHandle app;
  // No sink has been set on the handle yet, which must be as harmless as one that throws.
  EXPECT_NO_THROW(progress_reporter(app, "k")(JobStage::Queued, 0, 0));
  app.events = std::make_shared<ThrowingEvents>();
  EXPECT_NO_THROW(progress_reporter(app, "k")(JobStage::Queued, 0, 0));
}
