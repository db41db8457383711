#include "app/modes/erase_mode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/accounts/account_store.h"
#include "core/instances/instance_store.h"
#include "tests/support/fake_game_process.h"
#include "tests/support/memory_vault.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel::erase_data;
using vantorel_test::FakeGameProcess;
using vantorel_test::MemoryVault;
using vantorel_test::TempDir;
using vantorel_test::write_text;
namespace fs = std::filesystem;

namespace {

class Erase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(save_accounts(data(), Accounts{"b", {{"a", "A", std::nullopt}, {"b", "B", std::nullopt}}}));
    for (const char* entry : {"a", "b", "creator", "unrelated"}) ASSERT_TRUE(vault_.set(entry, "secret"));
    write_text(data() / "instances/World/minecraft/saves/level.dat", "world");
  }
  fs::path data() const { return dir_ / "Vantorel"; }
  void add_instance(std::optional<std::uint32_t> process) {
    Instance instance;
    instance.id = "World";
    instance.name = "World";
    instance.minecraft = "1.21.1";
    instance.process = process;
    ASSERT_TRUE(save_instance(data(), instance));
  }
  void expect_everything_kept() {
    EXPECT_TRUE(fs::exists(data() / "instances/World/minecraft/saves/level.dat"));
    EXPECT_TRUE(fs::exists(data() / "accounts.json"));
  }

  TempDir dir_;
  Launcher launcher_ = Launcher::open(dir_ / "Vantorel").value();
  MemoryVault vault_;
};

}  // namespace

TEST_F(Erase, RemovesTheAccountsAndCreatorEntriesAndTheWholeFolder) {
  // A recorded game that is no longer running does not hold the erase up.
  add_instance(static_cast<std::uint32_t>(::getpid()));
  ASSERT_TRUE(erase_data(launcher_, vault_));
  EXPECT_FALSE(fs::exists(data()));
  EXPECT_TRUE(fs::exists(dir_.path()));
  EXPECT_EQ(vault_.size(), 1u);
  EXPECT_TRUE(vault_.entry("unrelated").has_value());
}

TEST_F(Erase, WithNothingSignedInItStillSucceeds) {
  TempDir other;
  MemoryVault empty;
  const auto fresh = Launcher::open(other / "data").value();
  ASSERT_TRUE(erase_data(fresh, empty));
  EXPECT_FALSE(fs::exists(other / "data"));
}

TEST_F(Erase, ARunningGameRefusesBeforeAnythingIsDeleted) {
  FakeGameProcess game;
  add_instance(game.pid());
  auto erased = erase_data(launcher_, vault_);
  ASSERT_FALSE(erased);
  EXPECT_EQ(erased.error().kind(), ErrorKind::Running);
  expect_everything_kept();
  EXPECT_EQ(vault_.size(), 4u);
}

TEST_F(Erase, AKeyringThatRefusesKeepsTheFolder) {
  vault_.fail_remove("the collection is locked");
  auto erased = erase_data(launcher_, vault_);
  ASSERT_FALSE(erased);
  EXPECT_EQ(error_to_json(erased.error()).dump(), R"({"code":"vault","detail":"the collection is locked"})");
  expect_everything_kept();
  EXPECT_EQ(vault_.size(), 4u);
}

TEST_F(Erase, AnUnreadableAccountListKeepsEverything) {
  write_text(data() / "accounts.json", "{");
  auto erased = erase_data(launcher_, vault_);
  ASSERT_FALSE(erased);
  EXPECT_EQ(erased.error().kind(), ErrorKind::Data);
  expect_everything_kept();
  EXPECT_EQ(vault_.size(), 4u);
}
