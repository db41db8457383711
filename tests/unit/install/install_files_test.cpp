#include "core/install/install_files.h"

#include <gtest/gtest.h>

#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/install/fake_game.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

class InstallFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    version.id = kGameVersion;
    version.java_version = minecraft::JavaVersion{kComponent};
    write_text(data / "runtimes" / (std::string(kComponent) + ".json"), R"({"files":{}})");
  }
  Result<minecraft::Version> run(const Instance& instance) {
    return install::install_files_task(launcher, instance, version, std::nullopt, {}, false);
  }

  TempDir dir;
  fs::path data = dir / "data";
  Launcher launcher = *Launcher::open(data);
  minecraft::Version version;
};

TEST_F(InstallFilesTest, TheMarkKeepsEditsMadeWhileInstalling) {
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
  EXPECT_FALSE(fs::exists(data / "instances/alpha/minecraft"));
}

}  // namespace
