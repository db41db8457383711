/*
 * Tests the removal of shared files that no instance needs, from the pruning helpers on small
 * hand-made trees up to a whole clean-up of a data folder that an install has filled from a local
 * server. The whole clean-ups mostly follow one pattern: install, add strays of known size, clean
 * up, then compare the file listing and the bytes freed. Where the clean-up has to fail, the
 * listing must be the same as before. The last tests hold the install lock to decide when a
 * background clean-up may go on.
 */
#include "core/install/cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/fs/files.h"
#include "core/install/install.h"
#include "core/instances/instance_store.h"
#include "tests/support/fake_game_process.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

// Every file under the folder, relative to it, sorted.
std::vector<std::string> files_under(const fs::path& folder) {
  // The error code keeps a missing folder from throwing, so it gives an empty list just as an
  // emptied folder does.
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, so a link to a folder needs the second test to be listed. The
    // iterator does not descend into it.
    if (!it->is_directory() || it->is_symlink()) out.push_back(fs::relative(it->path(), folder).string());
  }
  // Directory order is unspecified, and the tests compare whole lists.
  std::sort(out.begin(), out.end());
  return out;
}

// Covers a kept file beside a dropped one, a folder that becomes empty two levels down, and a link
// that leads out of the tree. The link has to be removed as an entry of its own, without following
// it to the file behind it.
TEST(Prune, TreeDeletesWhatIsNotKeptAndRemovesEmptiedFolders) {
  TempDir dir;
  const fs::path root = dir / "libraries";
  write_text(root / "a/keep.jar", "12345");
  write_text(root / "a/drop.jar", "123");
  write_text(root / "b/c/drop.jar", "1234567");
  write_text(dir / "outside/file", "x");
  fs::create_directories(root / "d");
  fs::create_directory_symlink(dir / "outside", root / "d/link");

  const PathSet keep{root / "a/keep.jar"};
  // A link counts as the length of its target text. It is read now because the pruning deletes the
  // link.
  const std::uint64_t link_length = fs::read_symlink(root / "d/link").string().size();
  // drop.jar in a has 3 bytes and the one in b/c has 7; the 5 bytes of keep.jar are not counted.
  EXPECT_EQ(prune_tree(root, keep), 3 + 7 + link_length);
  EXPECT_EQ(files_under(root), std::vector<std::string>{"a/keep.jar"});
  EXPECT_FALSE(fs::exists(root / "b"));
  EXPECT_TRUE(fs::exists(dir / "outside/file")) << "nothing outside the tree is touched";
  // With nothing to keep, the 5 bytes left by the first pass go as well.
  EXPECT_EQ(prune_tree(root, {}), 5u);
  EXPECT_TRUE(fs::is_directory(root)) << "the top folder stays";
  EXPECT_EQ(prune_tree(dir / "missing", {}), 0u);
}

// Here the keep set is matched against the direct children of the folder: naming java-a keeps
// bin/java inside it, although that file is not in the set. prune_tree above is given the file
// itself.
TEST(Prune, EntriesRemovesWholeFoldersAndCountsTheirFiles) {
  TempDir dir;
  const fs::path root = dir / "runtimes";
  write_text(root / "java-a/bin/java", "1234");
  write_text(root / "java-a.json", "12");
  write_text(root / "java-b/bin/java", "123456");
  write_text(root / "stray", "1");
  write_text(dir / "elsewhere/file", "abc");
  fs::create_directory_symlink(dir / "elsewhere", root / "linked");

  const PathSet keep{root / "java-a", root / "java-a.json"};
  // The 6 bytes are java-b's program and the 1 is the stray file; the link adds the length of its
  // target text.
  EXPECT_EQ(prune_entries(root, keep), 6 + 1 + fs::read_symlink(root / "linked").string().size());
  EXPECT_EQ(files_under(root), (std::vector<std::string>{"java-a.json", "java-a/bin/java"}));
  EXPECT_TRUE(fs::exists(dir / "elsewhere/file"));
}

// "[]" gives an empty text, which is not the same as no result. A lone "[" gives none, since one
// character cannot be both brackets.
TEST(StripBrackets, TakesOnlyAWhollyBracketedText) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"[a:b:1]", "a:b:1"},    {"[]", ""},         {"[a", std::nullopt}, {"a]", std::nullopt},
      {"'[a]'", std::nullopt}, {"", std::nullopt}, {"[", std::nullopt}};
  for (const auto& [text, expected] : cases) {
    const auto got = install::strip_brackets(text);
    EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, expected) << text;
  }
}

// In data values, arguments and output keys only a bracketed text names a library, so "client",
// "--input", "{MAPPINGS}" and "{PATCHED}" add nothing. The jar and the class path are names
// already, without brackets. The expected list also fixes the order: data first, then the jar,
// class path, arguments and outputs of the processor.
TEST(PatchingLibraryNames, CollectsDataValuesJarsClassPathsArgumentsAndOutputs) {
  Patching patching;
  patching.data = {{"MAPPINGS", "[de.oceanlabs.mcp:mcp_config:1.20.1@zip]"}, {"SIDE", "client"}};
  Processor processor;
  processor.jar = "net.minecraftforge:installertools:1.3.0";
  processor.classpath = {"net.sf.jopt-simple:jopt-simple:5.0.4"};
  processor.args = {"--input", "[net.minecraft:client:1.20.1:srg]", "{MAPPINGS}"};
  processor.outputs = {{"[net.minecraft:client:1.20.1:extra]", "'abc'"}, {"{PATCHED}", "{PATCHED_SHA}"}};
  patching.processors = {processor};
  const auto names = install::patching_library_names(patching);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
            (std::vector<std::string>{
                "de.oceanlabs.mcp:mcp_config:1.20.1@zip", "net.minecraftforge:installertools:1.3.0",
                "net.sf.jopt-simple:jopt-simple:5.0.4", "net.minecraft:client:1.20.1:srg",
                "net.minecraft:client:1.20.1:extra"}));
}

// Gives each test its own server, data folder and published game, so that installs and clean-ups
// run for real without sharing files between tests.
class CleanUpTest : public ::testing::Test {
 protected:
  void SetUp() override { game.publish(); }

  // A failed assertion here ends only this helper, and the test that called it goes on.
  void install(const std::string& id) {
    auto result = on_own_thread([&] { return install::install(launcher, id, {}, false); });
    ASSERT_TRUE(result) << result.error().message();
  }
  // Takes the launcher as an argument so that one data folder can be cleaned with or without a
  // reachable server.
  Result<std::uint64_t> clean(const Launcher& with) {
    return on_own_thread([&] { return install::clean_up(with); });
  }
  // A launcher whose services cannot be reached.
  Launcher offline() {
    // All endpoints point at a loopback port where no server is expected, and a single attempt
    // spares the test the waits between retries.
    LauncherOptions options;
    options.endpoints = Endpoints::all_at("http://127.0.0.1:1");
    options.policy.attempts = 1;
    return *Launcher::open(data, options);
  }
  // Files that no instance needs, in every pruned folder.
  std::uint64_t add_strays() {
    write_text(data / "libraries/old/lib/1.0/lib-1.0.jar", "0123456789");
    write_text(data / "assets/objects/ff/ffff", "12345");
    write_text(data / "assets/indexes/old.json", "123");
    write_text(data / "versions/0.9/version.json", "1234");
    write_text(data / "runtimes/stray", "12");
    write_text(data / "cache/thumbnails/gone-album/a.jpg", "1");
    // The terms are the body lengths above in the same order, 25 in all. A changed body needs its
    // term changed too.
    return 10 + 5 + 3 + 4 + 2 + 1;
  }
  // Adds strays, cleans up with no network, and checks that exactly the
  // strays went.
  void expect_only_strays_removed_offline() {
    // The listing is taken before the strays are added, so comparing it afterwards catches both a
    // stray that stayed and a needed file that went.
    const auto needed = everything();
    const std::uint64_t strays = add_strays();
    auto freed = clean(offline());
    ASSERT_TRUE(freed) << freed.error().message();
    EXPECT_EQ(*freed, strays);
    EXPECT_EQ(everything(), needed);
  }
  // Every file but the manifest cache, which a collection may refresh.
  std::vector<std::string> everything() {
    auto files = files_under(data);
    std::erase(files, "cache/versions.json");
    return files;
  }

  // The order matters: data is built from dir, game from server, and launcher from data and
  // server. Members are destroyed in reverse, so the launcher goes before the server and the
  // folder it uses.
  FixtureServer server;
  TempDir dir;
  fs::path data = dir / "data";
  FakeGame game{server};
  Launcher launcher = launcher_at(data, server);
};

TEST_F(CleanUpTest, WithoutInstancesEverySharedFileGoes) {
  save_test_instance(data, "alpha");
  install("alpha");
  // Removing only the instance folder leaves its installed files behind with nothing that needs
  // them.
  fs::remove_all(data / "instances/alpha");
  const std::uint64_t strays = add_strays();
  // Measured before the clean-up, which deletes these files. The six folders are the ones in which
  // add_strays puts a file.
  const std::uint64_t shared = folder_size(data / "libraries") + folder_size(data / "assets/objects") +
                               folder_size(data / "assets/indexes") + folder_size(data / "versions") +
                               folder_size(data / "runtimes") + folder_size(data / "cache/thumbnails");
  // Without this, an install that left nothing would let the test pass on the strays alone.
  ASSERT_GT(shared, strays);
  auto freed = clean(launcher);
  ASSERT_TRUE(freed) << freed.error().message();
  EXPECT_EQ(*freed, shared);
  for (const char* folder : {"libraries", "assets/objects", "assets/indexes", "versions", "runtimes"}) {
    EXPECT_TRUE(files_under(data / folder).empty()) << folder;
  }
  EXPECT_TRUE(files_under(data / "cache/thumbnails").empty());
  EXPECT_TRUE(fs::exists(data / "assets/log_configs")) << "not a pruned folder";
}

TEST_F(CleanUpTest, FilesOfRemainingInstancesStayAndOfflineNeedsNoNetwork) {
  save_test_instance(data, "alpha");
  save_test_instance(data, "beta");
  install("alpha");
  install("beta");
  // An album with a screenshot keeps its thumbnails.
  write_text(data / "instances/alpha/minecraft/screenshots/shot.png", "shot");
  // The strays include a thumbnail for an album that does not exist, so the same run shows one
  // album's thumbnails kept and another's removed.
  write_text(data / "cache/thumbnails/alpha/shot.png.jpg", "thumb");
  expect_only_strays_removed_offline();
}

TEST_F(CleanUpTest, ARunningGameStopsItBeforeAnythingIsDeleted) {
  auto instance = save_test_instance(data, "alpha");
  install("alpha");
  add_strays();
  const auto before = everything();
  FakeGameProcess game_process;
  // Loaded again rather than reusing the copy from before the install, so that saving it does not
  // undo what the install may have stored.
  auto fresh = load_instance(data, "alpha");
  // The process id of a live process marks the game as running; game_process must stay in scope
  // until the clean-up has returned.
  fresh->process = game_process.pid();
  ASSERT_TRUE(save_instance(data, *fresh));

  auto result = clean(launcher);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), "running");
  EXPECT_EQ(everything(), before);
  // The lock has to be free again after a failure too, or later installs would wait for it.
  EXPECT_FALSE(launcher.install_lock().is_locked());
}

// Without the version's document the clean-up cannot tell which files the instance needs, so it
// has to fail before deleting anything, even the obvious strays.
TEST_F(CleanUpTest, AnInstanceNeverInstalledOfflineFailsWithTheNetworkError) {
  save_test_instance(data, "alpha");
  add_strays();
  const auto before = everything();
  auto result = clean(offline());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Network);
  EXPECT_EQ(everything(), before);
}

// The server answers here, but its manifest does not list the version and no document is on disk.
// The error therefore differs from the network error of the offline case.
TEST_F(CleanUpTest, AnUnlistedVersionWithoutItsDocumentIsUnsupported) {
  auto instance = save_test_instance(data, "alpha");
  instance.minecraft = "0.0-gone";
  ASSERT_TRUE(save_instance(data, instance));
  add_strays();
  const auto before = everything();
  auto result = clean(launcher);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), "unsupportedVersion");
  EXPECT_EQ(everything(), before);
}

// The Forge instance is never installed: alpha's install supplies the files of the game version
// they share, and a hand-written profile on disk stands for the loader's part. The clean-up then
// has to collect every name from that profile, offline.
TEST_F(CleanUpTest, TheFilesAnInstallerStepNamesAreKept) {
  save_test_instance(data, "alpha");
  install("alpha");
  save_test_instance(data, "forge", Loader{LoaderKind::Forge, "47.2.0"});
  Profile profile;
  profile.main_class = "cpw.mods.bootstraplauncher.BootstrapLauncher";
  minecraft::Library installer_library;
  installer_library.name = "net.minecraftforge:binarypatcher:1.1.1";
  installer_library.downloads.artifact =
      minecraft::Artifact{"net/minecraftforge/binarypatcher/1.1.1/binarypatcher-1.1.1.jar", "", 1, ""};
  // An installer library is fetched whatever its rules say, so it is kept so too.
  minecraft::Library other_system;
  other_system.name = "net.minecraftforge:winhelper:1.0";
  other_system.downloads.artifact =
      minecraft::Artifact{"net/minecraftforge/winhelper/1.0/winhelper-1.0.jar", "", 1, ""};
  minecraft::Rule windows_only;
  // os is optional and has to be given a value before its name can be set.
  windows_only.os.emplace();
  windows_only.os->name = "windows";
  other_system.rules = {windows_only};
  Patching patching;
  patching.libraries = {installer_library, other_system};
  patching.data = {{"MAPPINGS", "[de.oceanlabs.mcp:mcp_config:1.20.1:mappings@txt]"}};
  Processor processor;
  processor.jar = "net.minecraftforge:installertools:1.3.0";
  processor.classpath = {"net.sf.jopt-simple:jopt-simple:5.0.4"};
  processor.args = {"--out", "[net.minecraft:client:1.20.1:srg]"};
  processor.outputs = {{"[net.minecraftforge:forge:1.20.1-47.2.0:client]", "'00'"}};
  patching.processors = {processor};
  profile.patching = patching;
  ASSERT_TRUE(
      write_json_atomic(data / "versions/forge-47.2.0-1.0-test/profile.json", profile_to_json(profile)));

  // The paths follow from the library names: dots in the group become folders, a classifier is
  // appended to the file name, and the extension is jar unless "@" gives another. So
  // de.oceanlabs.mcp:mcp_config:1.20.1:mappings@txt ends in
  // mcp_config/1.20.1/mcp_config-1.20.1-mappings.txt.
  const std::vector<std::string> named = {
      "net/minecraftforge/binarypatcher/1.1.1/binarypatcher-1.1.1.jar",
      "net/minecraftforge/winhelper/1.0/winhelper-1.0.jar",
      "de/oceanlabs/mcp/mcp_config/1.20.1/mcp_config-1.20.1-mappings.txt",
      "net/minecraftforge/installertools/1.3.0/installertools-1.3.0.jar",
      "net/sf/jopt-simple/jopt-simple/5.0.4/jopt-simple-5.0.4.jar",
      "net/minecraft/client/1.20.1/client-1.20.1-srg.jar",
      "net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-client.jar"};
  // Written before the helper takes its listing, so these files count as needed and losing one
  // fails the comparison.
  for (const auto& path : named) write_text(data / "libraries" / path, "kept");
  expect_only_strays_removed_offline();
}

// A data folder with a version no instance needs, while an install holds the
// lock: a background clean-up can only have started, not ended.
class SpawnCleanUp : public testing::Test {
 protected:
  void SetUp() override {
    write_text(dir / "data/versions/old/version.json", "{}");
    // Taken before any clean-up is spawned, so that none can get past the lock until a test
    // releases it.
    held = launcher.install_lock().try_lock();
    ASSERT_TRUE(held);
  }
  bool old_version_there() const { return fs::exists(dir / "data/versions/old"); }

  TempDir dir;
  Launcher launcher = *Launcher::open(dir / "data");
  // Declared last, so it is destroyed first and lets go of the lock while the launcher still
  // exists.
  std::optional<FifoMutex::Guard> held;
};

TEST_F(SpawnCleanUp, RunsInTheBackgroundAndReturnsAtOnce) {
  install::spawn_clean_up(launcher);
  // The lock is still held, so reaching this line shows that the call did not wait for it.
  EXPECT_TRUE(old_version_there());
  held->release();
  // Polls for up to 2000 x 5 ms, about ten seconds, and stops as soon as the folder is gone.
  for (int i = 0; i < 2000 && old_version_there(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(old_version_there());
  // Let the background task let go of the lock before the folder goes.
  auto again = launcher.install_lock().lock({});
  EXPECT_TRUE(again);
}

// The task is stopped while the lock is still held, and only then is the lock released. In the
// other order it could delete the folder before the stop reached it.
TEST_F(SpawnCleanUp, StoppedAndAwaitedWhenTheProgramEnds) {
  install::spawn_clean_up(launcher);
  launcher.background().stop_and_wait();
  held->release();
  // Nothing was deleted, and no later clean-up starts once the end has begun.
  install::spawn_clean_up(launcher);
  // That nothing happens can only be seen by waiting: a clean-up started by the second call would
  // have this long to delete the folder.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(old_version_there());
}

}  // namespace
