/*
 * Checks the way from a command name to its single answer: the lookup, the table itself and the
 * thread that replies. dispatch_command finds the row by its exact name and either answers that
 * the command is unknown or runs it. Rows marked Runs::Loop answer on the caller's thread before
 * the call returns; the others answer later from a task, so their tests wait on the reply. The
 * table tests compare whole sets of names, so a change to a row's thread, job or app handle must
 * be made here too.
 */
#include "app/dispatch/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "app/dispatch/command_table.h"
#include "tests/support/command_harness.h"

using namespace vantorel;
using vantorel_test::CommandHarness;
using vantorel_test::RecordingReply;
using Kind = RecordingReply::Kind;

namespace {

// The name is put back into the expected text as it was sent, so an empty name gives "Command  not
// found" with two spaces.
bool refused_as_unknown(const RecordingReply::Answer& answer, std::string_view name) {
  return answer.kind == Kind::Refused && answer.text == "Command " + std::string(name) + " not found";
}

}  // namespace

TEST(DispatchSelection, OnlyTheExactNameSelectsItsCommand) {
  CommandHarness harness;
  // play itself reaches its body (which finds no account in a fresh folder); its near misses are refused.
  EXPECT_EQ(harness.call("play", R"({"id":"x"})").text,
            R"({"code":"noAccount","detail":"no account selected"})");
  // Covers a change of case, a missing or extra letter, a space at the end and the empty name.
  for (const std::string name : {"Play", "pla", "play ", "", "plays", "PLAY", "abcde"}) {
    auto reply = std::make_shared<RecordingReply>();
    // False means that no command was found, yet the reply has still been given, once and before
    // the return, so the caller must not answer again.
    EXPECT_FALSE(dispatch_command(harness.context(), name, R"({"id":"x"})", reply)) << name;
    ASSERT_EQ(reply->answers().size(), 1u) << name;
    EXPECT_TRUE(refused_as_unknown(reply->answers()[0], name)) << reply->answers()[0].text;
  }
}

TEST(DispatchSelection, NoFiveByteNameMatches) {
  CommandHarness harness;
  // Every five-byte prefix or blend of real names.
  for (const std::string name : {"cance", "albms", "play_", "_play", "insta", "pick_", "clean"}) {
    EXPECT_TRUE(refused_as_unknown(harness.call(name, "{}"), name)) << name;
  }
  // Five is a gap in the lengths of the table's names. A new command with a five-letter name would
  // break this test even if the lookup were right.
  for (const auto& row : command_table()) EXPECT_NE(row.name.size(), 5u) << row.name;
}

TEST(CommandTable, HoldsTheSeventyCommandsWithTheirThreadsAndHandles) {
  const auto table = command_table();
  ASSERT_EQ(table.size(), 70u);
  std::set<std::string_view> names;
  std::set<std::string_view> loop;
  std::set<std::string_view> jobs;
  std::set<std::string_view> busy_checks;
  std::set<std::string_view> with_app;
  for (const auto& row : table) {
    for (const auto& a : row.args()) {
      if (a.kind == ArgKind::App) with_app.insert(row.name);
    }
    // insert reports false in second when the name is already there, which is how a duplicate row
    // shows up.
    EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
    EXPECT_GE(row.name.size(), 4u);
    EXPECT_LE(row.name.size(), 19u);
    // Compares addresses, not contents: the lookup has to return the table's own row. It works
    // because row is a reference; a copy would have another address.
    EXPECT_EQ(find_command(row.name), &row);
    if (row.runs == Runs::Loop) loop.insert(row.name);
    // Both uses start a job, one under the id of the instance and one under a key fixed in the
    // row. BusyCheck is gathered apart below.
    if (row.job.use == JobColumn::Use::InstanceKey || row.job.use == JobColumn::Use::FixedKey) {
      jobs.insert(row.name);
    }
    if (row.job.use == JobColumn::Use::BusyCheck) busy_checks.insert(row.name);
    // Whatever uses the registry takes it, and a job under the instance id reads "id".
    if (row.job.use != JobColumn::Use::None) {
      bool takes_jobs = false;
      bool reads_id = false;
      for (const auto& a : row.args()) {
        takes_jobs = takes_jobs || a.kind == ArgKind::Jobs;
        reads_id = reads_id || (a.kind == ArgKind::Text && a.key == "id");
      }
      EXPECT_TRUE(takes_jobs) << row.name;
      // A fixed key comes from the row itself, so such a command needs no id argument. InstanceKey
      // and BusyCheck both do.
      if (row.job.use != JobColumn::Use::FixedKey) {
        EXPECT_TRUE(reads_id) << row.name;
      }
    }
  }
  EXPECT_EQ(loop, (std::set<std::string_view>{"bootstrap", "save_settings", "cancel", "instances",
                                              "edit_instance", "activate_account", "remove_account"}));
  EXPECT_EQ(jobs, (std::set<std::string_view>{"install_update", "sign_in", "install_instance", "play",
                                              "import", "export", "publish"}));
  EXPECT_EQ(busy_checks, (std::set<std::string_view>{"change_version", "delete_instance", "leave_instance"}));
  // Progress and dialogs, and the opener for the commands that open pages and folders.
  EXPECT_EQ(with_app, (std::set<std::string_view>{"install_update", "install_instance", "play", "pick_files",
                                                  "pick_pack", "import", "export", "pick_skin",
                                                  "pick_theme_image", "publish", "open_page", "open_store",
                                                  "open_folder", "open_creator_page", "sign_in"}));
  // The fixed key need not equal the command's name: install_update uses "update" and sign_in uses
  // "sign-in".
  EXPECT_EQ(find_command("import")->job.key, "import");
  EXPECT_EQ(find_command("install_update")->job.key, "update");
  EXPECT_EQ(find_command("sign_in")->job.key, "sign-in");
}

TEST(CommandTable, EveryCommandIsAnsweredOnceWithAnEmptyObject) {
  CommandHarness harness;
  for (const auto& row : command_table()) {
    auto reply = std::make_shared<RecordingReply>();
    // Stops at the first command that is not found, since waiting for its answer would tell
    // nothing more.
    ASSERT_TRUE(dispatch_command(harness.context(), row.name, "{}", reply)) << row.name;
    auto answer = reply->wait();
    ASSERT_TRUE(answer) << row.name;
    bool reads_json = false;
    for (const auto& a : row.args()) {
      // True once an argument has to be present in the JSON. Handles from the context are not read
      // from it, and an absent optional text counts as none, so a command with just those reaches
      // its body even with {}.
      reads_json = reads_json || (!is_context_kind(a.kind) && a.kind != ArgKind::OptionalText);
    }
    if (reads_json) {
      EXPECT_EQ(answer->kind, Kind::Refused) << row.name << ": " << answer->text;
      // Shows that the refusal is about an absent key and not about the empty object as such.
      EXPECT_NE(answer->text.find("missing required key"), std::string::npos) << answer->text;
    } else {
      // Built bodies answer their value or error; the others that they are not available yet.
      EXPECT_NE(answer->kind, Kind::Refused) << row.name << ": " << answer->text;
    }
  }
}

namespace {

// Holds back the answer of a call until the test opens the gate, and notes
// whether the gate was open when the answer came.
class GatedReply : public RecordingReply {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  bool answered_after_opening() const { return answered_after_opening_; }

 protected:
  // Runs on the thread that answers and blocks it there until open() is called or two seconds have
  // passed.
  void before_record() override {
    std::unique_lock lock(mutex_);
    // An answer given within the dispatcher's own call waits here until the
    // bound and then counts as given before the gate opened.
    answered_after_opening_ = cv_.wait_for(lock, std::chrono::seconds(2), [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
  // Written by the answering thread and read by the test without the mutex, so it has to be
  // atomic.
  std::atomic<bool> answered_after_opening_ = false;
};

}  // namespace

TEST(DispatchThreads, SynchronousCommandsAnswerBeforeTheDispatcherReturns) {
  CommandHarness harness;
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
           {"cancel", R"({"id":"nothing"})"}, {"instances", "{}"}, {"edit_instance", "{}"}}) {
    auto reply = std::make_shared<RecordingReply>();
    ASSERT_TRUE(dispatch_command(harness.context(), name, args, reply));
    // There is no wait before this check: the answer must be there already. edit_instance with {}
    // is a refusal, so refusals follow the same rule as values.
    ASSERT_EQ(reply->answers().size(), 1u) << name;
    EXPECT_EQ(reply->answers()[0].thread, std::this_thread::get_id()) << name;
  }
}

TEST(DispatchThreads, TaskCommandsAnswerFromTheirTaskAfterTheDispatcherReturned) {
  CommandHarness harness;
  // A value of the body, and a refused argument, both come from the task.
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
           {"game_versions", "{}"}, {"search_content", R"({"id":"a","kind":"mod","query":"","page":"2"})"}}) {
    auto reply = std::make_shared<GatedReply>();
    ASSERT_TRUE(dispatch_command(harness.context(), name, args, reply));
    // The gate opens only after dispatch_command has returned, so an answer that saw it open
    // cannot have been given within that call.
    reply->open();
    auto answer = reply->wait();
    ASSERT_TRUE(answer) << name;
    EXPECT_TRUE(reply->answered_after_opening()) << name;
    // Shows that the answer came from another thread, and not just late on this one.
    EXPECT_NE(answer->thread, std::this_thread::get_id()) << name;
  }
}

TEST(DispatchThreads, TwoCallsOfOneTaskCommandBothAnswer) {
  CommandHarness harness;
  auto first = std::make_shared<RecordingReply>();
  auto second = std::make_shared<RecordingReply>();
  dispatch_command(harness.context(), "game_versions", "{}", first);
  dispatch_command(harness.context(), "game_versions", "{}", second);
  // Both waits come before the counts, so neither size is read while its answer is still on the
  // way.
  ASSERT_TRUE(first->wait());
  ASSERT_TRUE(second->wait());
  EXPECT_EQ(first->answers().size(), 1u);
  EXPECT_EQ(second->answers().size(), 1u);
}
