/*
 * Runs the install and play commands against a launcher fed by a local fixture server, and checks
 * their answers together with the two things they touch on the way. One is the job registry, which
 * holds an instance's id while a job runs; the other is the event recorder behind the app handle.
 * The fixture publishes the game and saves instance "alpha" before each test.
 */
#include <gtest/gtest.h>

#include "app/commands/instance_commands.h"
#include "core/instances/instance_store.h"
#include "tests/support/recording_reply.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

class JobCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.publish();
    save_test_instance(data, "alpha");
  }

  // Order matters: the game and the launcher are built from the server, and the data path from the
  // directory.
  FixtureServer server;
  TempDir dir;
  std::filesystem::path data = dir / "data";
  FakeGame game{server};
  Launcher launcher = launcher_at(data, server);
  vantorel::Jobs jobs;
  std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
  vantorel::AppHandle app{events, nullptr, nullptr, {}};
};

}  // namespace

TEST_F(JobCommandsTest, InstallAnswersNullWithAndWithoutRepair) {
  // The second round repairs the instance that the first one installed, and both rounds add to the
  // same event list.
  for (const bool repair : {false, true}) {
    auto answer = on_own_thread(
        [&] { return vantorel::commands::install_instance(launcher, jobs, "alpha", repair, app); });
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_TRUE(answer->is_null());
  }
  EXPECT_FALSE(jobs.is_running("alpha"));
  const auto seen = events->events();
  ASSERT_FALSE(seen.empty());
  for (const auto& event : seen) {
    EXPECT_EQ(event.name, "progress");
    EXPECT_EQ(nlohmann::json::parse(event.payload).at("id"), "alpha");
  }
  EXPECT_TRUE(load_instance(data, "alpha").value().installed);
}

TEST_F(JobCommandsTest, ASecondJobForTheInstanceIsBusy) {
  // Holding this result keeps "alpha" taken while both commands are tried.
  auto running = jobs.start("alpha");
  ASSERT_TRUE(running);
  auto install = vantorel::commands::install_instance(launcher, jobs, "alpha", false, app);
  auto play = vantorel::commands::play(launcher, jobs, "alpha", app);
  for (const auto* answer : {&install, &play}) {
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error().kind(), ErrorKind::Busy);
    EXPECT_EQ(answer->error().message(), "the instance is busy");
  }
  // The refusal has to come before any progress is sent or any file is asked for.
  EXPECT_TRUE(events->events().empty());
  EXPECT_TRUE(server.requests().empty());
}
