/*
 * Calls the file work of an installation directly, with a version built by hand and no server.
 * Each test saves an instance record, runs the task on it and then looks at the record and the
 * folders on disk. The tests fix the order of the work: the runtime manifest is read first, the
 * loader's installer steps follow, and the installed mark comes last. The installer test starts
 * real Java processes and is skipped where there is no JDK.
 */
#include "core/install/install_files.h"

#include <gtest/gtest.h>

#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "core/loaders/maven.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/loaders/processor_step_java.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

class InstallFilesTest : public ::testing::Test {
 protected:
  // The version lists no libraries or assets, so a runtime manifest without files is all the task
  // needs to find on disk.
  void SetUp() override {
    version.id = kGameVersion;
    version.java_version = minecraft::JavaVersion{kComponent};
    write_text(data / "runtimes" / (std::string(kComponent) + ".json"), R"({"files":{}})");
  }
  // Passes no patching, so the tests that use this helper run no installer steps.
  Result<minecraft::Version> run(const Instance& instance) {
    return install::install_files_task(launcher, instance, version, std::nullopt, {}, false);
  }

  TempDir dir;
  fs::path data = dir / "data";
  Launcher launcher = *Launcher::open(data);
  minecraft::Version version;
};

TEST_F(InstallFilesTest, TheMarkKeepsEditsMadeWhileInstalling) {
  // The task gets this older copy while the disk already holds the new name. Saving the copy with
  // the mark set would bring the old name back, so the mark has to go onto the record as it is on
  // disk.
  const Instance as_read = save_test_instance(data, "alpha");
  Instance edited = as_read;
  edited.name = "Renamed meanwhile";
  ASSERT_TRUE(save_instance(data, edited));

  auto result = run(as_read);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(*result, version);
  auto saved = load_instance(data, "alpha");
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->installed);
  EXPECT_EQ(saved->name, "Renamed meanwhile");
}

TEST_F(InstallFilesTest, AnInstalledInstanceIsNotWrittenAgain) {
  Instance instance = save_test_instance(data, "alpha");
  // The flag is set only in memory and the file is removed, so a needless write would show as the
  // file coming back.
  instance.installed = true;
  fs::remove(data / "instances/alpha/instance.json");
  ASSERT_TRUE(run(instance));
  EXPECT_FALSE(fs::exists(data / "instances/alpha/instance.json"));
}

TEST_F(InstallFilesTest, AMissingRuntimeManifestStopsBeforeTheMark) {
  const Instance instance = save_test_instance(data, "alpha");
  fs::remove(data / "runtimes" / (std::string(kComponent) + ".json"));
  auto result = run(instance);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_FALSE(load_instance(data, "alpha")->installed);
  // The missing game folder shows that the runtime manifest is read before the instance's folders
  // are made.
  EXPECT_FALSE(fs::exists(data / "instances/alpha/minecraft"));
}

TEST_F(InstallFilesTest, InstallerStepsRunBeforeTheMarkOnlyForALoaderWithAVersion) {
  const ProcessorJars* jars = processor_jars();
  if (!jars) GTEST_SKIP() << "no JDK on this machine";
  const fs::path java = data / "runtimes" / kComponent / "bin/java";
  fs::create_directories(java.parent_path());
  fs::create_symlink(system_java(), java);
  // Nothing is downloaded here, so the step's jar must already lie where its coordinate leads in
  // the library folder.
  const fs::path step = *coordinate_file(data / "libraries", "net.vantorel.test:step:1");
  fs::create_directories(step.parent_path());
  fs::copy_file(jars->step, step);

  struct Case {
    std::optional<std::string> loader_version;
    std::vector<std::string> args;
    std::optional<ErrorKind> failure;
    bool steps_ran;
  };
  // The second case has the same steps as the first but no loader version, so they must be passed
  // over. The third writes its file before it exits with 1, which tells a step that ran and failed
  // from one that didn't start.
  const Case cases[] = {
      {"1.0", {"--write", "{ROOT}/out.txt", "{SIDE}"}, std::nullopt, true},
      {std::nullopt, {"--write", "{ROOT}/out.txt", "{SIDE}"}, std::nullopt, false},
      {"1.1", {"--write", "{ROOT}/out.txt", "{SIDE}", "--exit", "1"}, ErrorKind::LoaderInstall, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loader_version.value_or("no version"));
    // The id is the same in each round, so this fresh record also clears the mark that the round
    // before left.
    const Instance instance = save_test_instance(data, "forge", Loader{LoaderKind::Forge, c.loader_version});
    Patching patching;
    patching.processors.push_back(Processor{"net.vantorel.test:step:1", {}, c.args, {}, std::nullopt});
    // The loader's folder, as the profile's installation leaves it.
    const fs::path folder =
        data / "versions" / ("forge-" + c.loader_version.value_or("") + "-" + kGameVersion);
    // With version 1.0 the folder is "forge-1.0-1.0-test". Without a version it isn't made, and
    // the text read from it below is expected to be empty.
    if (c.loader_version) fs::create_directories(folder);

    const auto result = install::install_files_task(launcher, instance, version, patching, {}, false);
    EXPECT_EQ(result.has_value(), !c.failure) << (result ? "" : result.error().message());
    if (c.failure) {
      EXPECT_EQ(result.error().kind(), *c.failure);
    }
    EXPECT_EQ(read_text(folder / "out.txt"), c.steps_ran ? "client" : "");
    // The marker stands for steps that all succeeded, so the failing case leaves its output file
    // but no marker.
    EXPECT_EQ(fs::exists(folder / "patched"), c.steps_ran && !c.failure);
    EXPECT_EQ(load_instance(data, "forge")->installed, !c.failure);
    EXPECT_TRUE(fs::is_directory(data / "instances/forge/minecraft/mods"));
  }
}

}  // namespace
