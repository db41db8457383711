/*
 * Runs whole installations against a local server and checks the files on disk, the progress
 * reports, the instance's mark and the install lock. The fixture publishes a small game and saves
 * a vanilla instance, and tests change the served game or the record before they install. The
 * Forge tests serve an installer whose steps run in real Java processes, and are skipped without a
 * JDK. Tests that must act during an installation run it in a thread of their own and wait for a
 * report or a file before they go on.
 */
#include "core/install/install.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "core/loaders/forge_installer.h"
#include "tests/support/fake_game_process.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/loaders/processor_step_java.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kForgeVersion = "1.0";
constexpr const char* kStepJar = "net.vantorel.test:step:1";
constexpr const char* kHelperJar = "net.vantorel.test:helper:1";

// Serves the bytes and returns the library entry that describes them. Hash and size are taken from
// the same bytes, so the entry and the download agree.
nlohmann::ordered_json served_library(FixtureServer& server, const std::string& name, const std::string& path,
                                      const std::string& bytes) {
  server.on("/maven/" + path, Answer::ok(bytes));
  return {{"name", name},
          {"downloads",
           {{"artifact",
             {{"path", path},
              {"sha1", digest_of(bytes)},
              {"size", bytes.size()},
              {"url", server.url("/maven/" + path)}}}}}};
}

// A Forge installer for the fake game version whose one client step runs the
// test processor with the given arguments and outputs; its jars come as
// installer libraries from the server.
void serve_forge_installer(FixtureServer& server, const Endpoints& endpoints,
                           const nlohmann::ordered_json& args, const nlohmann::ordered_json& outputs) {
  const ProcessorJars* jars = processor_jars();
  // A failed assertion leaves only this helper, not the test that called it. The callers therefore
  // check for the jars themselves and skip before they come here.
  ASSERT_NE(jars, nullptr);
  // The second processor is for the server side and would exit with 3, so running it by mistake
  // would fail the installation. The single quotes mark the value of MARK as literal text: the
  // step receives "from the profile" without them.
  const nlohmann::ordered_json profile = {
      {"data", {{"MARK", {{"client", "'from the profile'"}, {"server", "'server side'"}}}}},
      {"processors",
       {{{"jar", kStepJar}, {"classpath", {kHelperJar}}, {"args", args}, {"outputs", outputs}},
        {{"jar", kStepJar},
         {"classpath", nlohmann::ordered_json::array()},
         {"args", {"--exit", "3"}},
         {"sides", {"server"}}}}},
      {"libraries",
       {served_library(server, kStepJar, "net/vantorel/test/step/1/step-1.jar", read_text(jars->step)),
        served_library(server, kHelperJar, "net/vantorel/test/helper/1/helper-1.jar",
                       read_text(jars->helper))}}};
  const nlohmann::ordered_json version = {{"mainClass", "net.minecraftforge.test.Main"},
                                          {"arguments", {{"game", {"--launchTarget", "forgeclient"}}}},
                                          {"libraries", nlohmann::ordered_json::array()}};
  const std::string installer =
      zip_bytes({{"install_profile.json", profile.dump()}, {"version.json", version.dump()}});
  // The address is built by the launcher's own function and then cut down to the route by removing
  // the server's base. This works only with endpoints that point at this server.
  const std::string url = forge_installer_url(endpoints, LoaderKind::Forge, kGameVersion, kForgeVersion);
  const std::string path = url.substr(server.base().size());
  server.on(path, Answer::ok(installer));
  // The installer's checksum is served beside it and must be that of the same archive bytes.
  server.on(path + ".sha1", Answer::ok(digest_of(installer)));
}

bool has_stage(const std::vector<Report>& reports, JobStage stage) {
  return std::any_of(reports.begin(), reports.end(), [&](const Report& r) { return r.stage == stage; });
}

// Each test starts with the game published and a vanilla instance "alpha" that isn't installed
// yet. A test that changes the game afterwards must publish it again.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.publish();
    save_test_instance(data, "alpha");
  }

  // Returns only when the installation has ended and offers no way to cancel it. Tests that need
  // to act in between call the installation themselves.
  Result<minecraft::Version> run_install(const std::string& id, bool repair,
                                         const ProgressFn& progress = {}) {
    return on_own_thread([&] { return install::install(launcher, id, progress, repair); });
  }

  fs::path natives_dir() const { return data / "versions" / kGameVersion / "natives"; }
  fs::path plain_library() const { return data / "libraries/org/test/plain/1.0/plain-1.0.jar"; }

  // The game keeps a reference to the server and the launcher is opened on the data folder, so the
  // order of these members matters.
  FixtureServer server;
  TempDir dir;
  fs::path data = dir / "data";
  FakeGame game{server};
  Launcher launcher = launcher_at(data, server);
};

TEST_F(InstallTest, InstallsEveryFileOfAVanillaInstance) {
  Reports reports;
  auto version = run_install("alpha", false, reports.fn());
  ASSERT_TRUE(version) << version.error().message();
  EXPECT_EQ(version->id, kGameVersion);

  EXPECT_EQ(read_text(data / "versions" / kGameVersion / "client.jar"), game.client_jar);
  EXPECT_EQ(read_text(plain_library()), game.library);
  EXPECT_TRUE(fs::exists(data / "libraries/org/test/native/2.0/native-2.0-natives-linux.jar"));
  EXPECT_FALSE(fs::exists(data / "libraries/org/test/win")) << "a library for another system";
  EXPECT_FALSE(fs::exists(data / "libraries/org/test/nourl")) << "an artifact without address";
  EXPECT_EQ(read_text(data / "assets/log_configs/client-1.12.xml"), game.log_config);
  for (const auto& [name, body] : game.objects) {
    // An object lies under its own hash, in a folder named after the first two digits: a hash
    // starting with "ab" goes to "objects/ab/".
    const std::string hash = digest_of(body);
    EXPECT_EQ(read_text(data / "assets/objects" / hash.substr(0, 2) / hash), body);
  }
  const fs::path java = data / "runtimes" / kComponent / "bin/java";
  EXPECT_EQ(read_text(java), game.java);
  EXPECT_TRUE((fs::status(java).permissions() & fs::perms::owner_exec) != fs::perms::none);

  EXPECT_EQ(read_text(natives_dir() / "liblwjgl.so"), "lwjgl native code");
  EXPECT_EQ(read_text(natives_dir() / "libglfw.SO"), "glfw native");
  // The folder must hold exactly these two files, so anything else in the natives jar has to be
  // left out. Folder entries come in no fixed order, hence the sort.
  std::vector<std::string> natives;
  for (const auto& entry : fs::directory_iterator(natives_dir())) natives.push_back(entry.path().filename());
  std::sort(natives.begin(), natives.end());
  EXPECT_EQ(natives, (std::vector<std::string>{"libglfw.SO", "liblwjgl.so"}));
  // Three steps up from the natives folder lead to the data folder and four to the test's own
  // folder. An archive entry must not climb to either.
  EXPECT_FALSE(fs::exists(dir / "evil.so"));
  EXPECT_FALSE(fs::exists(data / "evil.so"));

  EXPECT_TRUE(fs::is_directory(data / "instances/alpha/minecraft"));
  EXPECT_FALSE(fs::exists(data / "instances/alpha/minecraft/mods"));
  auto saved = load_instance(data, "alpha");
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->installed);

  const auto list = reports.list();
  ASSERT_FALSE(list.empty());
  // The lock is free, so the reports begin with preparing and no queued stage appears.
  EXPECT_EQ(list.front(), (Report{JobStage::Preparing, 0, 0}));
  EXPECT_EQ(list.back(), (Report{JobStage::Finishing, 0, 0}));
  EXPECT_FALSE(has_stage(list, JobStage::Queued));
  EXPECT_TRUE(has_stage(list, JobStage::Downloading));
}

TEST_F(InstallTest, SecondInstallWithoutRepairUsesTheNetworkNotAtAll) {
  ASSERT_TRUE(run_install("alpha", false));
  // Forgets the requests of the first installation. The empty log below then covers the manifest
  // and the version document as well as the files.
  server.reset_log();
  Reports reports;
  ASSERT_TRUE(run_install("alpha", false, reports.fn()));
  EXPECT_TRUE(server.requests().empty());
  // The downloading stage may still be reported, but only with a total of zero.
  for (const auto& report : reports.list()) {
    if (report.stage == JobStage::Downloading) {
      EXPECT_EQ(report.total, 0u) << "nothing to fetch";
    }
  }
  EXPECT_EQ(reports.list().back(), (Report{JobStage::Finishing, 0, 0}));
}

TEST_F(InstallTest, TruncatedFilesAreFetchedByAnyInstallAlteredOnesByARepair) {
  ASSERT_TRUE(run_install("alpha", false));
  const fs::path client = data / "versions" / kGameVersion / "client.jar";
  // Three bytes are fewer than the document states, so a look at the size is enough to find this
  // damage.
  write_text(plain_library(), game.library.substr(0, 3));
  std::string altered = game.client_jar;
  // Flipping the lowest bit turns "c" into "b" and keeps the length. Only a comparison of hashes
  // can notice it, and that is left to a repair.
  altered[0] ^= 1;
  write_text(client, altered);
  std::string native = "lwjgl native code";
  native[0] ^= 1;
  write_text(natives_dir() / "liblwjgl.so", native);

  ASSERT_TRUE(run_install("alpha", false));
  EXPECT_EQ(read_text(plain_library()), game.library);
  EXPECT_EQ(read_text(client), altered) << "same length, kept without repair";
  EXPECT_EQ(read_text(natives_dir() / "liblwjgl.so"), native);

  ASSERT_TRUE(run_install("alpha", true));
  EXPECT_EQ(read_text(client), game.client_jar);
  EXPECT_EQ(read_text(natives_dir() / "liblwjgl.so"), "lwjgl native code");
}

TEST_F(InstallTest, RepairRechecksTheDocumentsAgainstTheirSources) {
  ASSERT_TRUE(run_install("alpha", false));
  const fs::path document = data / "versions" / kGameVersion / "version.json";
  // A plain installation reads the stored document as it is and fails on it with a data error.
  // Only a repair compares it with its source and fetches it again.
  write_text(document, "{ damaged");
  auto plain = run_install("alpha", false);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().kind(), ErrorKind::Data);

  ASSERT_TRUE(run_install("alpha", true));
  EXPECT_EQ(read_text(document), game.version.dump());
}

TEST_F(InstallTest, TheIndexFlagsChooseTheOlderAssetLayoutsTheFileWorkFills) {
  using nlohmann::ordered_json;
  // The two flags are independent: one fills a folder shared under the assets, the other a folder
  // inside the instance, and both together fill both.
  const struct {
    const char* name;
    ordered_json flags;
    bool in_virtual;
    bool in_resources;
  } cases[] = {
      {"no-flags", ordered_json::object(), false, false},
      {"virtual", {{"virtual", true}}, true, false},
      {"resources", {{"map_to_resources", true}}, false, true},
      {"both", {{"virtual", true}, {"map_to_resources", true}}, true, true},
  };
  for (const auto& c : cases) {
    // The flags are part of the served asset index, so they take effect only after publishing
    // again.
    game.index_flags = c.flags;
    game.publish();
    // Each case gets a data folder of its own, because copies left by an earlier case would be
    // taken for its own result.
    const fs::path folder = dir / c.name;
    save_test_instance(folder, "alpha");
    const Launcher own = launcher_at(folder, server);
    auto installed = on_own_thread([&] { return install::install(own, "alpha", {}, false); });
    ASSERT_TRUE(installed) << c.name << ": " << installed.error().message();
    for (const auto& [name, body] : game.objects) {
      const fs::path copies[] = {folder / "assets/virtual/legacy" / name,
                                 folder / "instances/alpha/minecraft/resources" / name};
      // The same order as the two paths above: the shared folder first, then the instance's.
      const bool expected[] = {c.in_virtual, c.in_resources};
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fs::exists(copies[i]), expected[i]) << c.name << ": " << copies[i];
        if (expected[i] && fs::exists(copies[i])) {
          EXPECT_EQ(read_text(copies[i]), body) << copies[i];
        }
      }
    }
  }
}

TEST_F(InstallTest, AVersionWithoutLoggingHasNoLogConfiguration) {
  // The version document is changed in memory first. Publishing then serves it anew, together with
  // a manifest that lists it in this form.
  game.version.erase("logging");
  game.publish();
  ASSERT_TRUE(run_install("alpha", false));
  EXPECT_FALSE(fs::exists(data / "assets/log_configs"));
}

TEST_F(InstallTest, ALoaderInstanceGetsAModsFolder) {
  // The loader has no version and no Fabric profile is served here. The installation must pass
  // without one and still make the mods folder.
  save_test_instance(data, "fabric", Loader{LoaderKind::Fabric, std::nullopt});
  ASSERT_TRUE(run_install("fabric", false));
  EXPECT_TRUE(fs::is_directory(data / "instances/fabric/minecraft/mods"));
}

TEST_F(InstallTest, AFabricInstanceRunsWithTheMergedVersion) {
  serve_fabric_profile(server, "0.16.0");
  save_test_instance(data, "fabric", Loader{LoaderKind::Fabric, "0.16.0"});
  auto version = run_install("fabric", false);
  ASSERT_TRUE(version) << version.error().message();
  EXPECT_EQ(version->main_class, kFabricMainClass);
  ASSERT_GE(version->libraries.size(), 2u);
  // The loader's libraries come before the game's own. Its release 2.0 of the plain library takes
  // the place of the game's 1.0, so the older jar isn't even downloaded.
  EXPECT_EQ(version->libraries[0].name, "net.fabricmc:fabric-loader:0.16.0");
  EXPECT_EQ(version->libraries[1].name, "org.test:plain:2.0");
  EXPECT_TRUE(fs::exists(data / "libraries/net/fabricmc/fabric-loader/0.16.0/fabric-loader-0.16.0.jar"));
  EXPECT_EQ(read_text(data / "libraries/org/test/plain/2.0/plain-2.0.jar"), "plain library 2.0");
  EXPECT_FALSE(fs::exists(plain_library())) << "replaced by the loader's release";
  EXPECT_TRUE(fs::is_directory(data / "instances/fabric/minecraft/mods"));
  EXPECT_TRUE(load_instance(data, "fabric")->installed);
}

// The runtime's java leaves a trace in the folder it runs in, so a test sees
// that the installer steps ran with it.
constexpr const char* kTracingJava = "#!/bin/sh\necho ran >> \"$PWD/runtime-java-ran\"\nexec java \"$@\"\n";

TEST_F(InstallTest, AForgeInstanceRunsItsInstallerStepsAfterTheDownload) {
  if (!processor_jars()) GTEST_SKIP() << "no JDK on this machine";
  game.java = kTracingJava;
  game.publish();
  const std::string patched = "patched client";
  // The step adds a line to a log each time it runs, so the log counts the runs. The output is
  // listed with the hash of the text that the step writes, which lets a repair decide whether the
  // step is still done.
  serve_forge_installer(server, launcher.endpoints(),
                        {"--append", "{ROOT}/runs.log", "{MARK}", "--write", "{ROOT}/out/client.jar", patched,
                         "--helper", "{ROOT}/helper.txt"},
                        {{"{ROOT}/out/client.jar", digest_of(patched)}});
  save_test_instance(data, "forge", Loader{LoaderKind::Forge, kForgeVersion});
  // For these constants the folder is "forge-1.0-1.0-test": the loader version, then the game
  // version.
  const fs::path folder = data / "versions" / (std::string("forge-") + kForgeVersion + "-" + kGameVersion);

  auto version = run_install("forge", false);
  ASSERT_TRUE(version) << version.error().message();
  EXPECT_EQ(version->main_class, "net.minecraftforge.test.Main");
  EXPECT_EQ(read_text(folder / "out/client.jar"), patched);
  EXPECT_EQ(read_text(folder / "helper.txt"), "from the helper jar")
      << "the helper jar was fetched and on the class path";
  EXPECT_EQ(read_text(folder / "runs.log"), "from the profile\n") << "the server-side step never runs";
  EXPECT_EQ(read_text(folder / "runtime-java-ran"), "ran\n");
  EXPECT_TRUE(fs::exists(folder / "patched"));
  EXPECT_TRUE(fs::is_directory(data / "instances/forge/minecraft/mods"));
  EXPECT_TRUE(load_instance(data, "forge")->installed);

  // The marker makes the next installation pass the steps by.
  fs::remove(folder / "out/client.jar");
  // The removed output stays missing because an installation without repair goes by the marker and
  // doesn't look at the outputs.
  ASSERT_TRUE(run_install("forge", false));
  EXPECT_EQ(read_text(folder / "runs.log"), "from the profile\n");
  EXPECT_FALSE(fs::exists(folder / "out/client.jar"));

  // A repair runs a step again only when its output is missing or changed.
  ASSERT_TRUE(run_install("forge", true));
  // The output was missing, so the repair ran the step once more and the log has a second line.
  EXPECT_EQ(read_text(folder / "runs.log"), "from the profile\nfrom the profile\n");
  EXPECT_EQ(read_text(folder / "out/client.jar"), patched);
  // Now the output is there with the right hash, so a second repair adds no line.
  ASSERT_TRUE(run_install("forge", true));
  EXPECT_EQ(read_text(folder / "runs.log"), "from the profile\nfrom the profile\n");
}

TEST_F(InstallTest, AFailingInstallerStepFailsTheInstallWithItsOutput) {
  if (!processor_jars()) GTEST_SKIP() << "no JDK on this machine";
  game.java = kTracingJava;
  game.publish();
  // The step writes one line to its error stream and exits with 1. The error must carry both the
  // jar's coordinate and that line, or a user couldn't tell which step failed and why.
  serve_forge_installer(server, launcher.endpoints(),
                        {"--err", "no mappings for this version", "--exit", "1"},
                        nlohmann::ordered_json::object());
  save_test_instance(data, "forge", Loader{LoaderKind::Forge, kForgeVersion});
  const fs::path folder = data / "versions" / (std::string("forge-") + kForgeVersion + "-" + kGameVersion);

  auto result = run_install("forge", false);
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()),
            std::pair(ErrorKind::LoaderInstall, std::string(kStepJar) + "\nno mappings for this version"));
  // Neither marker nor installed flag may remain, since either would let a later installation take
  // the failed steps for done.
  EXPECT_FALSE(fs::exists(folder / "patched"));
  EXPECT_FALSE(load_instance(data, "forge")->installed);
  EXPECT_FALSE(launcher.install_lock().is_locked());
}

TEST_F(InstallTest, CancellingDuringAnInstallerStepReleasesTheLockWithoutAMarker) {
  if (!processor_jars()) GTEST_SKIP() << "no JDK on this machine";
  game.java = kTracingJava;
  game.publish();
  // The first file tells the test that the step is running. The sleep of 60 seconds leaves time to
  // cancel, and the last file would appear only if the step ran on to its end.
  serve_forge_installer(
      server, launcher.endpoints(),
      {"--write", "{ROOT}/started", "yes", "--sleep", "60000", "--write", "{ROOT}/finished", "yes"},
      nlohmann::ordered_json::object());
  save_test_instance(data, "forge", Loader{LoaderKind::Forge, kForgeVersion});
  const fs::path folder = data / "versions" / (std::string("forge-") + kForgeVersion + "-" + kGameVersion);

  std::stop_source stop;
  std::optional<Result<minecraft::Version>> result;
  // The test has to go on while the step runs, and it needs a stop token, so it can't use the
  // helper of the fixture.
  std::thread installer([&] { result = install::install(launcher, "forge", {}, false, stop.get_token()); });
  // Waits up to 30 seconds, 3000 rounds of 10 milliseconds, for Java to start and write the file.
  for (int i = 0; i < 3000 && !fs::exists(folder / "started"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(folder / "started")) << "the step never ran";
  EXPECT_TRUE(launcher.install_lock().is_locked()) << "the step runs under the lock";
  stop.request_stop();
  // The result is written by the other thread and may be read only after this join.
  installer.join();

  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().kind(), ErrorKind::Cancelled);
  EXPECT_FALSE(launcher.install_lock().is_locked());
  EXPECT_FALSE(fs::exists(folder / "patched"));
  EXPECT_FALSE(fs::exists(folder / "finished"));
  EXPECT_FALSE(load_instance(data, "forge")->installed);
  // Nothing of the stopped step holds the lock: another installation goes through.
  EXPECT_TRUE(run_install("alpha", false));
}

TEST_F(InstallTest, ARunningGameIsRefusedWithoutWaitingForTheLock) {
  FakeGameProcess game_process;
  ASSERT_TRUE(is_game_running(game_process.pid()));
  auto instance = load_instance(data, "alpha");
  ASSERT_TRUE(instance);
  instance->process = game_process.pid();
  ASSERT_TRUE(save_instance(data, *instance));

  // The test holds the lock itself. If the check for a running game came after taking the lock,
  // the installation would report queued and wait, so the empty report list proves the order.
  auto held = launcher.install_lock().try_lock();
  ASSERT_TRUE(held);
  Reports reports;
  auto result = run_install("alpha", false, reports.fn());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Running);
  EXPECT_TRUE(reports.list().empty());
}

TEST_F(InstallTest, AGoneGameProcessDoesNotBlock) {
  auto instance = load_instance(data, "alpha");
  ASSERT_TRUE(instance);
  // The child ends at once through _exit, which skips the exit handlers and buffers copied from
  // the test process. Until waitpid collects it, the ended child keeps its entry in the process
  // table, so the wait is needed before its id counts as gone.
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  instance->process = static_cast<std::uint32_t>(child);
  ASSERT_TRUE(save_instance(data, *instance));
  EXPECT_TRUE(run_install("alpha", false));
}

TEST_F(InstallTest, AWaitingInstallReportsQueuedThenPreparing) {
  auto held = launcher.install_lock().try_lock();
  ASSERT_TRUE(held);
  Reports reports;
  std::optional<Result<minecraft::Version>> result;
  std::thread waiter([&] { result = install::install(launcher, "alpha", reports.fn(), false); });
  // The queued report shows that the other thread has reached the lock. Releasing before that
  // could let it take the lock without waiting, and no queued report would come.
  while (!has_stage(reports.list(), JobStage::Queued))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(reports.list().size(), 1u) << "nothing but queued while the lock is held";
  held->release();
  waiter.join();
  ASSERT_TRUE(*result) << result->error().message();
  const auto list = reports.list();
  ASSERT_GE(list.size(), 2u);
  // Queued comes first and preparing follows once the lock is taken, each without counts.
  EXPECT_EQ(list[0], (Report{JobStage::Queued, 0, 0}));
  EXPECT_EQ(list[1], (Report{JobStage::Preparing, 0, 0}));
}

TEST_F(InstallTest, CancellingAWaitReleasesNothingItDidNotHold) {
  auto held = launcher.install_lock().try_lock();
  ASSERT_TRUE(held);
  std::stop_source stop;
  Reports reports;
  std::optional<Result<minecraft::Version>> result;
  std::thread waiter(
      [&] { result = install::install(launcher, "alpha", reports.fn(), false, stop.get_token()); });
  // Stopping only after the queued report makes sure that the stop meets the wait itself and not
  // an earlier moment.
  while (!has_stage(reports.list(), JobStage::Queued))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop.request_stop();
  waiter.join();
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().kind(), ErrorKind::Cancelled);
  // The cancelled installation didn't get the lock, so giving it up on the way out would take it
  // from the test that holds it.
  EXPECT_TRUE(launcher.install_lock().is_locked()) << "the holder still holds it";
}

TEST_F(InstallTest, FailuresReleaseTheLockAndKeepTheInstanceUninstalled) {
  // Replaces the answer that publishing set for the client jar, so the failure comes in the middle
  // of the download and after the lock was taken.
  server.on("/client.jar", Answer::status_only(500));
  auto result = run_install("alpha", false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Network);
  EXPECT_FALSE(launcher.install_lock().is_locked());
  EXPECT_FALSE(load_instance(data, "alpha")->installed);
}

TEST_F(InstallTest, AnUnsafeLibraryPathFailsBeforeAnyDownload) {
  // Publishing again keeps the manifest in step with the changed document, so the installation
  // gets as far as the library's path.
  game.version["libraries"][0]["downloads"]["artifact"]["path"] = "org/../../escape.jar";
  game.publish();
  auto result = run_install("alpha", false);
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()),
            std::pair(ErrorKind::Data, std::string("unsafe path segment: ..")));
  // The client jar has a valid path of its own, yet it wasn't requested: the paths are checked
  // before the first file is fetched.
  EXPECT_EQ(server.count("/client.jar"), 0u);
}

TEST_F(InstallTest, AMissingInstanceIsNotFound) {
  auto result = run_install("nobody", false);
  ASSERT_FALSE(result);
  // The error's text is the id that was asked for.
  EXPECT_EQ(kind_and_text(result.error()), std::pair(ErrorKind::NotFound, std::string("nobody")));
  EXPECT_FALSE(launcher.install_lock().is_locked());
}

TEST_F(InstallTest, AJoinedInstanceNeedsTheCloud) {
  auto instance = load_instance(data, "alpha");
  ASSERT_TRUE(instance);
  // The remote part is what makes this a joined instance. It is saved to disk because the
  // installation loads the record by its id.
  instance->remote =
      Remote{"remote-1", "acc", "creator", "public", "available", 0, std::nullopt, std::nullopt};
  ASSERT_TRUE(save_instance(data, *instance));
  Endpoints no_cloud = Endpoints::all_at(server.base());
  no_cloud.cloud.clear();
  // Takes the place of the fixture's launcher, so the helper below installs with endpoints that
  // have no cloud address.
  launcher = launcher_with(data, no_cloud);
  auto result = run_install("alpha", false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::CloudNotConfigured);
  EXPECT_FALSE(launcher.install_lock().is_locked());
  EXPECT_EQ(server.count("/client.jar"), 0u);
}

// Rules are ignored here: a library allowed only on Windows is fetched on this system too. Entries
// without an address or without a path are left out, so one item remains of three. The function
// only builds the list, and nothing is downloaded.
TEST(PatchingLibraryDownloads, FetchesEveryListedLibraryWhateverItsRules) {
  minecraft::Library windows_only;
  windows_only.name = "org.test:win:1.0";
  windows_only.downloads.artifact =
      minecraft::Artifact{"org/test/win.jar", "ab", 3, "http://127.0.0.1:1/win.jar"};
  windows_only.rules = {
      minecraft::Rule{minecraft::RuleAction::Allow, minecraft::Os{"windows", {}, {}, {}}, {}}};
  minecraft::Library no_url;
  no_url.name = "org.test:nourl:1.0";
  no_url.downloads.artifact = minecraft::Artifact{"org/test/nourl.jar", "cd", 1, ""};
  minecraft::Library no_path;
  no_path.name = "org.test:nopath:1.0";
  no_path.downloads.artifact = minecraft::Artifact{std::nullopt, "ef", 1, "http://127.0.0.1:1/nopath.jar"};

  // The list holds copies, so changing a library further down doesn't alter it.
  const std::vector libraries{windows_only, no_url, no_path};
  auto items =
      install::patching_library_downloads("/data", Endpoints::all_at("http://127.0.0.1:1"), libraries);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0],
            (DownloadItem{3, "http://127.0.0.1:1/win.jar", "/data/libraries/org/test/win.jar", "ab"}));

  // This path would still end inside the library folder, as "b.jar". It is refused all the same,
  // because a ".." segment is an error wherever it leads.
  no_path.downloads.artifact->path = "a/../b.jar";
  auto unsafe = install::patching_library_downloads("/data", Endpoints::all_at("http://127.0.0.1:1"),
                                                    std::vector{no_path});
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error().kind(), ErrorKind::Data);
}

}  // namespace
