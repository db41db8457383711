#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/cloud/library.h"
#include "core/install/install.h"
#include "core/instances/instance_store.h"
#include "tests/support/test_pictures.h"
#include "tests/unit/cloud/cloud_fixture.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

class JoinedInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.publish();
    fixture.cloud.on("/files/mod", Answer::ok(mod));
    fixture.cloud.on("/files/config", Answer::ok(config));
    fixture.cloud.on("/pictures/icon", Answer::ok(icon));
    files = Json::array({
        {{"path", "mods/mod.jar"},
         {"size", mod.size()},
         {"url", fixture.cloud.url("/files/mod")},
         {"sha256", digest_of(mod, 64)}},
        {{"path", "config/settings.txt"},
         {"size", config.size()},
         {"url", fixture.cloud.url("/files/config")},
         {"sha1", digest_of(config, 40)}},
    });
    fixture.cloud.on("/api/library/join", Answer::json(record("available")));
    serve_manifest("available");
  }

  std::string record(const std::string& status) const {
    const std::string images =
        Json{{"icon", {{"hash", digest_of(icon, 64)}, {"url", fixture.cloud.url("/pictures/icon")}}}}.dump();
    return remote_instance_json("r1", "Sky", status, images);
  }
  void serve_manifest(const std::string& status) {
    fixture.cloud.on("/api/library/r1",
                     Answer::json(R"({"instance":)" + record(status) + R"(,"files":)" + files.dump() + "}"));
  }

  Result<Instance> join() {
    return on_own_thread(
        [&] { return join_library_instance(fixture.launcher(), fixture.services(), "CODE"); });
  }
  Result<minecraft::Version> install(const std::string& id, bool repair = false) {
    return on_own_thread(
        [&] { return install::install(fixture.launcher(), fixture.services(), id, {}, repair); });
  }
  fs::path game_folder() const { return fixture.data_dir() / "instances/Sky/minecraft"; }

  FixtureServer vendor;
  FakeGame game{vendor};
  CloudFixture fixture{Endpoints::all_at(vendor.base())};
  const std::string mod = "the creator's mod";
  const std::string config = "setting=1";
  const std::string icon = picture_bytes(3, 3, "png");
  Json files;
};

TEST_F(JoinedInstallTest, JoinApplyInstallThenASecondInstallDownloadsNothing) {
  auto joined = join();
  ASSERT_TRUE(joined) << joined.error().message();
  auto installed = install(joined->id);
  ASSERT_TRUE(installed) << installed.error().message();

  EXPECT_EQ(read_text(game_folder() / "mods/mod.jar"), mod);
  EXPECT_EQ(read_text(game_folder() / "config/settings.txt"), config);
  EXPECT_EQ(read_text(fixture.data_dir() / "versions" / kGameVersion / "client.jar"), game.client_jar);
  const Instance saved = load_instance(fixture.data_dir(), "Sky").value();
  EXPECT_TRUE(saved.installed);
  EXPECT_EQ(saved.theme.images.icon, digest_of(icon, 64) + ".png");
  EXPECT_EQ(fixture.cloud.count("/pictures/icon"), 1u);

  auto again = install(joined->id);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(fixture.cloud.count("/api/library/r1"), 2u);
  EXPECT_EQ(fixture.cloud.count("/files/mod"), 1u);
  EXPECT_EQ(fixture.cloud.count("/files/config"), 1u);
  EXPECT_EQ(fixture.cloud.count("/pictures/icon"), 1u);
  EXPECT_EQ(vendor.count("/client.jar"), 1u);

  // A repair checks every digest and fetches what was changed in place.
  write_text(game_folder() / "mods/mod.jar", std::string(mod.size(), 'x'));
  ASSERT_TRUE(install(joined->id, true));
  EXPECT_EQ(read_text(game_folder() / "mods/mod.jar"), mod);
  EXPECT_EQ(fixture.cloud.count("/files/mod"), 2u);
}

TEST_F(JoinedInstallTest, AnInstalledPublicInstanceInstallsOfflineWhenTheCloudIsDown) {
  auto joined = join();
  ASSERT_TRUE(joined);
  ASSERT_TRUE(install(joined->id));
  Answer down = Answer::json(R"({"error":"unavailable"})");
  down.status = 503;
  fixture.cloud.on("/api/library/r1", down);
  auto offline = install(joined->id);
  ASSERT_TRUE(offline) << offline.error().message();
  EXPECT_EQ(fixture.cloud.count("/files/mod"), 1u);

  Instance hidden = load_instance(fixture.data_dir(), "Sky").value();
  hidden.remote->visibility = "private";
  ASSERT_TRUE(save_instance(fixture.data_dir(), hidden));
  auto refused = install(joined->id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(kind_and_text(refused.error()),
            std::pair(ErrorKind::Network, std::string("503 Service Unavailable")));
}

TEST_F(JoinedInstallTest, AnInstanceThatIsNotAvailableIsNotYetAndStaysAsItWas) {
  auto joined = join();
  ASSERT_TRUE(joined);
  serve_manifest("upcoming");
  files[0]["path"] = "mods/changed.jar";
  auto result = install(joined->id);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), "cloud.notYet");
  EXPECT_EQ(load_instance(fixture.data_dir(), "Sky").value(), *joined);
  EXPECT_EQ(fixture.cloud.count("/files/mod"), 0u);
  EXPECT_FALSE(fixture.launcher().install_lock().is_locked());
}

TEST_F(JoinedInstallTest, AFileOutsideTheGameFolderOrWithoutADigestFetchesNothing) {
  auto joined = join();
  ASSERT_TRUE(joined);
  struct Case {
    Json file;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{{"path", "../../escape.jar"},
        {"size", 1},
        {"url", fixture.cloud.url("/files/mod")},
        {"sha1", digest_of(mod)}},
       "unsafe path segment: .."},
      {{{"path", "mods/plain.jar"}, {"size", 1}, {"url", fixture.cloud.url("/files/mod")}},
       "no digest for mods/plain.jar"},
      {{{"path", "mods/upper.jar"},
        {"size", 1},
        {"url", fixture.cloud.url("/files/mod")},
        {"sha256", std::string(64, 'A')}},
       "bad sha256 of mods/upper.jar"},
  };
  for (const auto& c : cases) {
    files.push_back(c.file);
    serve_manifest("available");
    auto result = install(joined->id);
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(kind_and_text(result.error()), std::pair(ErrorKind::Data, c.error));
    files.erase(files.size() - 1);
  }
  EXPECT_EQ(fixture.cloud.count("/files/mod"), 0u);
  EXPECT_FALSE(fs::exists(fixture.data_dir() / "instances/escape.jar"));
  EXPECT_EQ(vendor.count("/client.jar"), 0u);
}

}  // namespace
