/*
 * Checks how the game's version manifest is joined with the answers of four mod loader services
 * into one list. The fixture serves the manifest and the loader answers from a local server, and a
 * test that wants failures replaces some answers before it asks for the list. The same list is
 * then read through the command layer as JSON, along with the error for a manifest that can't be
 * fetched. The last test stands apart from the fixture and checks the byte count of a clean-up.
 */
#include "core/install/game_versions.h"

#include <gtest/gtest.h>

#include "app/commands/version_commands.h"
#include "core/fs/files.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;
using install::GameVersion;
using Loaders = std::vector<std::string>;

namespace {

constexpr const char* kFabric = "/v2/versions/game";
constexpr const char* kQuilt = "/v3/versions/game";
constexpr const char* kForge = "/net/minecraftforge/forge/maven-metadata.xml";
constexpr const char* kNeoforge = "/api/maven/versions/releases/net/neoforged/neoforge";

// The expected lists keep the order of these entries and leave out the old beta and old alpha
// ones. "1.20-PRE1" differs only in case from the "1.20-pre1" that Fabric serves, so a match that
// ignored case would show up as a loader in the results.
std::string manifest_text() {
  nlohmann::ordered_json versions = nlohmann::ordered_json::array();
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"24w14a", "snapshot"}, {"1.20.4", "release"},   {"1.20.1", "release"}, {"1.20-PRE1", "snapshot"},
      {"b1.7.3", "old_beta"}, {"a1.0.4", "old_alpha"}, {"1.7.10", "release"}};
  for (const auto& [id, type] : entries) {
    versions.push_back({{"id", id},
                        {"type", type},
                        {"url", "https://piston-meta.mojang.com/v/" + id + ".json"},
                        {"sha1", std::string(40, 'a')}});
  }
  return nlohmann::ordered_json(
             {{"latest", {{"release", "1.20.4"}, {"snapshot", "24w14a"}}}, {"versions", versions}})
      .dump();
}

class GameVersionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.on("/mc/game/version_manifest_v2.json", Answer::json(manifest_text()));
    server.on(
        kFabric,
        Answer::json(R"([{"version":"1.20.4","stable":true},{"version":"1.20.1"},{"version":"1.20-pre1"}])"));
    server.on(kQuilt, Answer::json(R"([{"version":"1.20.1"},{"version":"24w14a"}])"));
    // The part before the first dash names the game version: "1.20.1-47.2.0" gives Forge to
    // 1.20.1. The bare "1.20.4" has no dash, and the expected list has no Forge for it.
    server.on(kForge, Answer::ok("<metadata><versioning><versions><version>1.20.1-47.2.0</version>"
                                 "<version>1.7.10-10.13.4.1614-1.7.10</version><version>1.20.4</version>"
                                 "</versions></versioning></metadata>"));
    // "20.4.80-beta" stands for game version 1.20.4. The other two entries must be passed over
    // without spoiling the list. 1.20.1 is expected with NeoForge although no entry here names it.
    server.on(kNeoforge, Answer::json(R"({"isSnapshot":false,"versions":["20.4.80-beta","0.1.2","x.y"]})"));
  }

  // A failure is recorded here and becomes an empty list, so the caller's comparison fails too
  // instead of reading a value that isn't there.
  std::vector<GameVersion> list() {
    auto result = on_own_thread([&] { return install::list_game_versions(launcher); });
    EXPECT_TRUE(result) << result.error().message();
    return result ? *result : std::vector<GameVersion>{};
  }

  FixtureServer server;
  TempDir dir;
  // Members are built in the order they are declared, so the server and the folder must stay above
  // the launcher that uses them.
  Launcher launcher = launcher_at(dir / "data", server);
};

TEST_F(GameVersionsTest, ReleasesAndSnapshotsWithTheirLoadersInNameOrder) {
  EXPECT_EQ(list(), (std::vector<GameVersion>{
                        {"24w14a", false, Loaders{"quilt"}},
                        {"1.20.4", true, Loaders{"fabric", "neoforge"}},
                        {"1.20.1", true, Loaders{"fabric", "forge", "neoforge", "quilt"}},
                        {"1.20-PRE1", false, Loaders{}},
                        {"1.7.10", true, Loaders{"forge"}},
                    }));
}

TEST_F(GameVersionsTest, AFailingLoaderServiceIsLeftOutSilently) {
  // Three ways to fail: two error statuses and a good status with a body that can't be parsed.
  // Quilt keeps its answer, which shows that one failure doesn't take the others along. 1.20.1
  // loses NeoForge as well, so that entry depends on a readable NeoForge answer.
  server.on(kFabric, Answer::status_only(404));
  server.on(kNeoforge, Answer::ok("not json"));
  server.on(kForge, Answer::status_only(500));
  EXPECT_EQ(list(), (std::vector<GameVersion>{
                        {"24w14a", false, Loaders{"quilt"}},
                        {"1.20.4", true, Loaders{}},
                        {"1.20.1", true, Loaders{"quilt"}},
                        {"1.20-PRE1", false, Loaders{}},
                        {"1.7.10", true, Loaders{}},
                    }));
}

TEST_F(GameVersionsTest, TheBodyAnswersTheListAndTheManifestsFailure) {
  auto answer = on_own_thread([&] { return vantorel::commands::game_versions(launcher); });
  ASSERT_TRUE(answer);
  // Seven manifest entries less the two old ones leave five, and 1.20.1 is the third of them.
  EXPECT_EQ(compact_json((*answer)[2]),
            R"({"id":"1.20.1","release":true,"loaders":["fabric","forge","neoforge","quilt"]})");
  EXPECT_EQ(answer->size(), 5u);

  TempDir other;
  LauncherOptions options;
  options.endpoints = Endpoints::all_at("http://127.0.0.1:1");
  // A single attempt keeps the refused connection from being tried again, so the failure comes
  // quickly.
  options.policy.attempts = 1;
  auto offline = Launcher::open(other / "data", options);
  ASSERT_TRUE(offline);
  auto failed = on_own_thread([&] { return vantorel::commands::game_versions(*offline); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code(), "network");
}

TEST(CleanUpBody, AnswersTheFreedBytesAsANumber) {
  TempDir dir;
  auto launcher = Launcher::open(dir / "data");
  ASSERT_TRUE(launcher);
  // No instance exists in this data folder, so both files count as left over: 5 bytes and 2 bytes
  // make the 7 expected below.
  write_text(dir / "data/libraries/a/b.jar", "12345");
  write_text(dir / "data/runtimes/stray.json", "12");
  auto answer = vantorel::commands::clean_up(*launcher);
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(compact_json(*answer), "7");
}

}  // namespace
