/*
 * Plays an instance from sign-in to a watched game process, with the account services and
 * downloads answered by one fixture server and a small Java program standing in for the game. Each
 * test prepares accounts, settings or the game's mode, calls play(), and then looks at what the
 * job left behind: its status, the reported stages, the saved process id and the recorded presence
 * calls. The failure tests show how far the job gets before it stops. State is shared through the
 * data directory, so a second play() in one test sees what the first one saved.
 */
#include "core/launch/play_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "core/accounts/account_store.h"
#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "tests/unit/accounts/services_fixture.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/launch/fixture_game.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

// One recorded call of the presence callback, kept in place of starting a real presence program.
struct PresenceCall {
  std::uint32_t pid;
  std::string instance;
  bool presence_setting;
};

// The install fixture's game version, made runnable: its client jar is the
// fixture game and its runtime's java a two-line script to the system java.
class PlayJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.client_jar = fixture_game_jar();
    game.java = "#!/bin/sh\nexec /usr/bin/java \"$@\"\n";
    // The digest and size must describe the replaced jar, and both must be set before set_mode()
    // publishes the document; otherwise the download would not match what the document promises.
    game.version["downloads"]["client"]["sha1"] = digest_of(game.client_jar);
    game.version["downloads"]["client"]["size"] = game.client_jar.size();
    set_mode("window");
    ASSERT_TRUE(save_accounts(data(), Accounts{kProfileId, {{kProfileId, "Steve", std::nullopt}}}));
    // The stored game token expires an hour after the fixture's clock, so signing in can use it
    // without a refresh.
    ASSERT_TRUE(
        store_secret(*services.vault, kProfileId, Secret{"refresh", "stored-game", services.now + 3600}));
    save_test_instance(data(), "alpha");
  }

  // Publishes again after the change, so the server hands out a document with the new mode. Call
  // it before play(), since the mode reaches the game as its only game argument.
  void set_mode(const std::string& mode) {
    game.version["mainClass"] = "FixtureGame";
    game.version["arguments"] = {{"game", {mode}}, {"jvm", {"-cp", "${classpath}"}}};
    game.publish();
  }

  launch::PlayServices play_services() {
    launch::PlayServices out{services.services(), "1234567890", {}, {}};
    out.start_presence = [this](const Settings& settings, const Instance& instance, std::uint32_t pid) {
      // The job runs on a thread of its own, so the callback guards the list. The tests read it
      // after play() has returned.
      std::lock_guard lock(mutex);
      presence.push_back({pid, instance.id, settings.presence});
    };
    out.watch.poll = std::chrono::milliseconds(50);
    return out;
  }

  Status play(const launch::PlayServices& with, std::stop_token stop = {}) {
    auto result = on_own_thread(
        [&] { return launch::play_job(services.launcher(), with, "alpha", reports.fn(), stop); });
    // The status carries no process id, so it is read back from the saved instance, also after a
    // failed play, and handed to the reaper.
    if (auto instance = load_instance(data(), "alpha"); instance && instance->process)
      reaper.add(static_cast<pid_t>(*instance->process));
    return result;
  }
  Status play() { return play(play_services()); }

  // The stages reported, each once per run of reports, from the n-th report on.
  std::vector<JobStage> stages(std::size_t from = 0) const {
    std::vector<JobStage> out;
    const auto list = reports.list();
    for (std::size_t i = from; i < list.size(); ++i) {
      const auto& report = list[i];
      // Only neighbouring repeats are folded: Downloading, Downloading, Finishing gives two
      // entries, but a stage that comes back later is listed again.
      if (out.empty() || out.back() != report.stage) out.push_back(report.stage);
    }
    return out;
  }
  const fs::path& data() const { return services.data_dir(); }

  // The game is built from the server inside the services, so the services must be declared first.
  ServicesFixture services;
  FakeGame game{services.server};
  Reports reports;
  GameReaper reaper;
  std::mutex mutex;
  std::vector<PresenceCall> presence;
};

}  // namespace

TEST_F(PlayJobTest, SignsInInstallsStartsAndWatchesTheGame) {
  auto played = play();
  ASSERT_TRUE(played) << played.error().message();

  const auto seen = stages();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), JobStage::SigningIn);
  EXPECT_EQ(seen.back(), JobStage::Starting);
  // These stages need only appear somewhere in between; their order is not checked.
  for (const JobStage stage : {JobStage::Preparing, JobStage::Downloading, JobStage::Finishing}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), stage), seen.end()) << job_stage_word(stage);
  }
  EXPECT_EQ(reports.list().front(), (Report{JobStage::SigningIn, 0, 0}));
  EXPECT_EQ(reports.list().back(), (Report{JobStage::Starting, 0, 0}));

  auto instance = load_instance(data(), "alpha");
  ASSERT_TRUE(instance);
  EXPECT_TRUE(instance->installed);
  ASSERT_TRUE(instance->process.has_value());
  EXPECT_TRUE(is_game_running(*instance->process));
  EXPECT_TRUE(read_file(data() / "instances/alpha/minecraft/logs/latest.log").value_or("").find("LWJGL") !=
              std::string::npos);
  ASSERT_EQ(presence.size(), 1u);
  // Presence has to follow the same process that was saved with the instance.
  EXPECT_EQ(presence[0].pid, *instance->process);
  EXPECT_EQ(presence[0].instance, "alpha");
  // The game's own token went onto its command line, not the refreshed one.
  EXPECT_TRUE(services.bodies(kTokenPath).empty());
}

TEST_F(PlayJobTest, NoPresenceWhenSwitchedOff) {
  ASSERT_TRUE(write_file(data() / "settings.json", R"({"presence": false})"));
  ASSERT_TRUE(play());
  EXPECT_TRUE(presence.empty());
}

TEST_F(PlayJobTest, PresenceNeedsAnApplicationId) {
  auto unconfigured = play_services();
  // The presence setting is left alone here, so the empty application id alone must prevent the
  // call.
  unconfigured.discord_app_id.clear();
  ASSERT_TRUE(play(unconfigured));
  EXPECT_TRUE(presence.empty());
}

TEST_F(PlayJobTest, PlayWhileTheGameRunsIsRefusedAfterSigningIn) {
  ASSERT_TRUE(play());
  // Marks where the second run's reports begin, as both runs write to the same list.
  const std::size_t first_run = reports.list().size();
  auto again = play();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), ErrorKind::Running);
  const auto second = stages(first_run);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front(), JobStage::SigningIn);
  // Signing in comes first even for a refused play, but the Starting stage must never be reached
  // while the first game is alive.
  EXPECT_EQ(std::find(second.begin(), second.end(), JobStage::Starting), second.end());
}

TEST_F(PlayJobTest, AGameThatClosesEarlyIsGameClosed) {
  set_mode("fail");
  auto played = play();
  ASSERT_FALSE(played);
  EXPECT_EQ(played.error().kind(), ErrorKind::GameClosed);
  // The message is the exit status on its first line, followed by the lines the game printed.
  EXPECT_EQ(played.error().message(), "exit status: 1\nfirst line\nsecond line\nthird line");
  EXPECT_TRUE(presence.empty());
}

TEST_F(PlayJobTest, SignInFailuresStopBeforeTheInstallation) {
  ASSERT_TRUE(save_accounts(data(), Accounts{}));
  auto no_account = play();
  ASSERT_FALSE(no_account);
  EXPECT_EQ(no_account.error().kind(), ErrorKind::NoAccount);
  EXPECT_EQ(stages(), std::vector<JobStage>{JobStage::SigningIn});
  // No versions folder means that the installation never began.
  EXPECT_FALSE(fs::exists(data() / "versions"));

  ASSERT_TRUE(save_accounts(data(), Accounts{kProfileId, {{kProfileId, "Steve", std::nullopt}}}));
  // The account is back, but the profile service answers 404, which the job reports as an account
  // without the game. The folder must still be missing after both attempts.
  services.server.on(kProfilePath, json_with_status(404, R"({"error":"NOT_FOUND"})"));
  auto no_game = play();
  ASSERT_FALSE(no_game);
  EXPECT_EQ(no_game.error().kind(), ErrorKind::NoMinecraft);
  EXPECT_FALSE(fs::exists(data() / "versions"));
}

TEST_F(PlayJobTest, CancelledBeforeTheLaunchStartsNothing) {
  std::stop_source stop;
  // The stop is requested before the job begins, so the token is already set when the job first
  // looks at it.
  stop.request_stop();
  auto played = play(play_services(), stop.get_token());
  ASSERT_FALSE(played);
  EXPECT_EQ(played.error().kind(), ErrorKind::Cancelled);
  EXPECT_FALSE(load_instance(data(), "alpha").value().process.has_value());
}
