/*
 * Checks how a game version document is found, fetched and verified, and how a loader profile is
 * laid over it. The fixture tests call load_version against a local server that publishes a fake
 * game, then look at the result and, where it matters, at the requests the server logged and the
 * files left in the data folder. The merge tests need neither server nor disk: they pass
 * hand-built versions and profiles straight to merge_loader_profile.
 */
#include "core/install/load_version.h"

#include <gtest/gtest.h>

#include "core/fs/files.h"
#include "core/minecraft/manifest.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;
using minecraft::Argument;
using minecraft::Library;
using minecraft::Version;
namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestPath = "/mc/game/version_manifest_v2.json";
constexpr const char* kDocumentPath = "/versions/1.0-test.json";

// Members are built in declaration order and later ones take earlier ones: game and launcher need
// server, while launcher and instance need data, which lies inside dir. Reordering them would hand
// out objects that are not built yet.
class LoadVersionTest : public ::testing::Test {
 protected:
  void SetUp() override { game.publish(); }

  Result<install::LoadedVersion> load(const Instance& instance, bool repair) {
    return on_own_thread([&] { return install::load_version(launcher, instance, repair); });
  }
  fs::path document() const { return data / "versions" / kGameVersion / "version.json"; }

  FixtureServer server;
  TempDir dir;
  fs::path data = dir / "data";
  FakeGame game{server};
  Launcher launcher = launcher_at(data, server);
  Instance instance = save_test_instance(data, "alpha");
};

TEST_F(LoadVersionTest, AMissingDocumentIsDownloadedAndRead) {
  auto loaded = load(instance, false);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->version.id, kGameVersion);
  EXPECT_FALSE(loaded->patching);
  // The file equals the served text byte for byte, so it still matches a digest taken over that
  // text.
  EXPECT_EQ(read_text(document()), game.version.dump());
}

TEST_F(LoadVersionTest, APresentDocumentIsUsedWithoutTheNetwork) {
  ASSERT_TRUE(load(instance, false));
  // The first load fills the disk and leaves its requests in the log. Clearing the log here makes
  // the empty list below speak for the second load alone.
  server.reset_log();
  ASSERT_TRUE(load(instance, false));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(LoadVersionTest, RepairConsultsTheManifestAndKeepsAnIntactDocument) {
  ASSERT_TRUE(load(instance, false));
  // With its cached copy gone, the manifest has to be fetched again, which makes the lookup
  // countable. The document itself stays on disk and intact, so the expected counts are one
  // manifest request and no document request.
  fs::remove(minecraft::manifest_cache_path(data));
  server.reset_log();
  ASSERT_TRUE(load(instance, true));
  EXPECT_EQ(server.count(kManifestPath), 1u);
  EXPECT_EQ(server.count(kDocumentPath), 0u);
}

TEST_F(LoadVersionTest, AnUnlistedVersionLoadsOnlyFromItsFileOnDisk) {
  instance.minecraft = "9.9-unknown";
  auto missing = load(instance, false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(kind_and_text(missing.error()),
            std::pair(ErrorKind::UnsupportedVersion, std::string("9.9-unknown")));

  // The same document under another id, put where the loader looks for it. The manifest does not
  // list that id, so the file on disk is the only source it can load from.
  auto text = game.version;
  text["id"] = "9.9-unknown";
  write_text(data / "versions/9.9-unknown/version.json", text.dump());
  auto present = load(instance, false);
  ASSERT_TRUE(present) << present.error().message();
  EXPECT_EQ(present->version.id, "9.9-unknown");
}

TEST_F(LoadVersionTest, AnUnsafeGameVersionIsRefused) {
  // The version names a folder below versions, so a value that climbs out of it fails as Data. An
  // unlisted but well-formed name gives UnsupportedVersion instead, as in the test above.
  instance.minecraft = "../x";
  auto result = load(instance, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()),
            std::pair(ErrorKind::Data, std::string("unsafe path segment: ../x")));
}

TEST_F(LoadVersionTest, ADocumentWithAnotherDigestIsRefused) {
  game.publish();
  // One trailing space leaves the JSON valid and its meaning unchanged, so only the digest
  // comparison can turn it down. The answer is set after publish() so that the altered text is the
  // one served.
  server.on(kDocumentPath, Answer::json(game.version.dump() + " "));
  auto result = load(instance, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Integrity);
  EXPECT_FALSE(fs::exists(document()));
}

TEST_F(LoadVersionTest, ADocumentWithoutEndStopsAtTheDocumentLimit) {
  // The manifest lists the document without a size: the download engine's
  // bound for such items is the client's document limit.
  const Launcher limited = launcher_with(data, Endpoints::all_at(server.base()), 1 << 20);
  // The body does not end within the limit of 1 << 20 bytes (1,048,576), so the load has to be cut
  // off by the number of bytes received, not by a declared length.
  server.on(kDocumentPath, Answer::endless(std::chrono::seconds(20)));
  auto result = on_own_thread([&] { return install::load_version(limited, instance, false); });
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()),
            std::pair(ErrorKind::Network, std::string("Maximum file size exceeded")));
  // A single request shows that passing the limit is not retried. The two checks after it make
  // sure that neither the final file nor the partial download stays behind.
  EXPECT_EQ(server.count(kDocumentPath), 1u);
  EXPECT_FALSE(fs::exists(document()));
  EXPECT_FALSE(fs::exists(part_path(document())));
}

TEST_F(LoadVersionTest, AFabricInstanceGetsItsProfileMergedIn) {
  serve_fabric_profile(server, "0.16.0");
  instance.loader = Loader{LoaderKind::Fabric, "0.16.0"};
  auto loaded = load(instance, false);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->version.main_class, kFabricMainClass);
  ASSERT_FALSE(loaded->version.libraries.empty());
  EXPECT_EQ(loaded->version.libraries[0].name, "net.fabricmc:fabric-loader:0.16.0");
  EXPECT_FALSE(loaded->patching);
  // The folder name joins loader kind, loader version and game version, so profiles for different
  // combinations do not overwrite each other.
  EXPECT_TRUE(fs::exists(data / "versions/fabric-0.16.0-1.0-test/profile.json"));
}

Library library(const std::string& name, bool natives = false) {
  Library out;
  out.name = name;
  // One natives entry is enough for the merge to treat this as a different library from one with
  // the same group and artifact but no natives.
  if (natives) out.natives["linux"] = "natives-linux";
  return out;
}

std::vector<std::string> names(const std::vector<Library>& libraries) {
  std::vector<std::string> out;
  for (const auto& l : libraries) out.push_back(l.name);
  return out;
}

Version base_version() {
  Version v;
  v.id = "1.20.1";
  v.main_class = "net.minecraft.client.main.Main";
  v.arguments.game = {Argument{"--username"}};
  v.arguments.jvm = {Argument{"-Xss1M"}};
  v.arguments.default_user_jvm = {Argument{"-Xmx2G"}};
  v.java_version = minecraft::JavaVersion{"java-runtime-gamma"};
  v.asset_index.id = "5";
  v.downloads.client.url = "https://vendor/client.jar";
  // The list holds g:b in two releases and g:n with natives. Together they show what the merge
  // must leave alone: repeats within the game's own list, and entries that only look like a
  // library of the profile.
  v.libraries = {library("g:a:1.0"), library("g:b:1.0"), library("g:b:1.1"), library("g:n:1.0", true)};
  return v;
}

TEST(MergeLoaderProfile, ProfileLibrariesReplaceTheirOlderReleasesAndGoFirst) {
  Profile profile;
  profile.main_class = "net.fabricmc.loader.impl.launch.knot.KnotClient";
  profile.libraries = {library("g:a:2.0"), library("g:x:1.0"), library("g:n:2.0")};
  // g:a:2.0 pushes out g:a:1.0 because only the release differs. No g:b comes with the profile, so
  // both 1.0 and 1.1 survive in their old order behind the three profile libraries.
  const Version merged = install::merge_loader_profile(base_version(), profile);
  // g:n has natives in the version but not in the profile: another key.
  EXPECT_EQ(names(merged.libraries),
            (std::vector<std::string>{"g:a:2.0", "g:x:1.0", "g:n:2.0", "g:b:1.0", "g:b:1.1", "g:n:1.0"}));
  EXPECT_EQ(merged.main_class, profile.main_class);
}

TEST(MergeLoaderProfile, ArgumentsAreAppendedAndTheGameVersionKeepsItsOwnFiles) {
  Profile profile;
  profile.arguments.game = {Argument{"--tweak"}};
  profile.arguments.jvm = {Argument{"-Dloader=1"}};
  profile.arguments.default_user_jvm = {Argument{"-Xmx8G"}};
  const Version base = base_version();
  const Version merged = install::merge_loader_profile(base, profile);
  EXPECT_EQ(merged.arguments.game, (std::vector<Argument>{Argument{"--username"}, Argument{"--tweak"}}));
  EXPECT_EQ(merged.arguments.jvm, (std::vector<Argument>{Argument{"-Xss1M"}, Argument{"-Dloader=1"}}));
  // The profile's -Xmx8G is ignored here, unlike its game and jvm arguments: the default user
  // arguments stay the game's -Xmx2G.
  EXPECT_EQ(merged.arguments.default_user_jvm, base.arguments.default_user_jvm);
  EXPECT_EQ(merged.java_version, base.java_version);
  EXPECT_EQ(merged.asset_index, base.asset_index);
  EXPECT_EQ(merged.downloads, base.downloads);
  EXPECT_EQ(merged.id, base.id);
}

TEST(MergeLoaderProfile, TheArgumentLineIsReplacedOnlyWhenTheProfileHasOne) {
  Version old = base_version();
  // This is the older document form, with one argument line in place of the lists. Emptying the
  // lists lets the checks below see exactly what the profile adds.
  old.arguments = {};
  old.minecraft_arguments = "--username ${auth_player_name}";
  Profile without;
  without.arguments.game = {Argument{"--tweakClass"}, Argument{"x"}};
  const Version kept = install::merge_loader_profile(old, without);
  EXPECT_EQ(kept.minecraft_arguments, old.minecraft_arguments);
  EXPECT_EQ(kept.arguments.game, without.arguments.game);
  EXPECT_TRUE(kept.arguments.jvm.empty());

  Profile with = without;
  with.minecraft_arguments = "--username ${auth_player_name} --tweakClass x";
  // The profile's line takes the place of the game's and is not appended to it, so it has to
  // repeat the game's own part, here the user name, to keep it.
  EXPECT_EQ(install::merge_loader_profile(old, with).minecraft_arguments, with.minecraft_arguments);
}

}  // namespace
