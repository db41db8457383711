/*
 * Runs erase_data on a temporary data folder and an in-memory vault, then checks what is gone,
 * what stays and which error comes back. SetUp gives each test two accounts, four vault entries
 * and one world save, and the test adds its own obstacle before a single call. The refusal tests
 * look at the folder and the vault together, so an erase that stopped halfway would show.
 */
#include "app/modes/erase_mode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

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
    // "a" and "b" match the saved accounts while "creator" and "unrelated" match none, so a vault
    // size of 0 after an erase proves that the entries are not picked from the account list.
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
  // One of each file and folder the launcher makes at the top of its folder.
  static void write_launcher_files(const fs::path& folder) {
    for (const char* file : {"settings.json", "settings.json.tmp", "skins.json", "accounts.json.tmp"}) {
      write_text(folder / file, "{}");
    }
    for (const char* folder_file :
         {"assets/indexes/17.json", "cache/versions.json", "captures/World/album.json",
          "instances/World/minecraft/saves/level.dat", "libraries/a/b.jar",
          "runtimes/java-runtime-delta/release", "skins/s.png", "versions/1.21.1/version.json"}) {
      write_text(folder / folder_file, "x");
    }
  }
  // Compares the complete set of names at the top level: a launcher file left behind fails the
  // check just as a lost user file does. The contents of "photos" are not looked at.
  static void expect_only_user_files(const fs::path& folder) {
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"notes.txt", "photos"})) << folder;
  }
  // Samples one deep file and one top-level file. The vault is not covered, so callers check its
  // size themselves.
  void expect_everything_kept() {
    EXPECT_TRUE(fs::exists(data() / "instances/World/minecraft/saves/level.dat"));
    EXPECT_TRUE(fs::exists(data() / "accounts.json"));
  }

  TempDir dir_;
  // Has to be declared after dir_, whose path it uses, because members are initialised in order of
  // declaration. It is open before SetUp writes the accounts.
  Launcher launcher_ = Launcher::open(dir_ / "Vantorel").value();
  MemoryVault vault_;
};

}  // namespace

// The recorded process id is the test's own: that process is alive but is not the game, so a check
// that merely asked whether the id exists would refuse here.
TEST_F(Erase, RemovesEveryKeyringEntryAndTheWholeFolder) {
  // A recorded game that is no longer running does not hold the erase up.
  add_instance(static_cast<std::uint32_t>(::getpid()));
  write_launcher_files(data());
  ASSERT_TRUE(erase_data(launcher_, vault_));
  EXPECT_FALSE(fs::exists(data()));
  // The erase takes the data folder itself but must stop short of its parent.
  EXPECT_TRUE(fs::exists(dir_.path()));
  // Also the entry of no listed account (one removed while the keyring was away).
  EXPECT_EQ(vault_.size(), 0u);
}

TEST_F(Erase, TheUsersOwnFilesInTheDataFolderStay) {
  // A folder the user named with --data, holding files of their own.
  write_launcher_files(data());
  write_text(data() / "notes.txt", "mine");
  write_text(data() / "photos/summer.jpg", "mine");
  ASSERT_TRUE(erase_data(launcher_, vault_));
  expect_only_user_files(data());
}

TEST_F(Erase, ThroughALinkTheTargetsLauncherFilesGo) {
  // The data folder is a link to a folder of the user's; inside it, the
  // libraries are a link to a shared folder that is not the launcher's.
  const fs::path target = dir_ / "elsewhere";
  write_launcher_files(target);
  write_text(target / "notes.txt", "mine");
  write_text(target / "photos/summer.jpg", "mine");
  // write_launcher_files made a real "libraries" folder, which has to go first or the link below
  // could not take its name.
  fs::remove_all(target / "libraries");
  write_text(dir_ / "shared/libraries/lib.jar", "shared");
  fs::create_directory_symlink(dir_ / "shared/libraries", target / "libraries");
  const fs::path link = dir_ / "linked";
  fs::create_directory_symlink(target, link);
  // write_launcher_files makes no accounts.json, so this adds a readable one with an empty list.
  // It must be gone as well when the target is checked below.
  write_text(target / "accounts.json", R"({"active":null,"list":[]})");
  const auto through_link = Launcher::open(link).value();

  ASSERT_TRUE(erase_data(through_link, vault_));
  EXPECT_TRUE(fs::is_symlink(link));
  expect_only_user_files(target);
  // An erase that followed the inner link while deleting would have emptied the shared folder.
  EXPECT_EQ(vantorel_test::read_text(dir_ / "shared/libraries/lib.jar"), "shared");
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
  // All four entries from SetUp are left, so the running game is noticed before the vault is
  // touched.
  EXPECT_EQ(vault_.size(), 4u);
}

TEST_F(Erase, AKeyringThatRefusesKeepsTheFolder) {
  // Makes removal from the vault fail with this text, which comes back unchanged as the error's
  // detail. That the folder survives shows that the vault has to be emptied before files are
  // deleted.
  vault_.fail_remove("the collection is locked");
  auto erased = erase_data(launcher_, vault_);
  ASSERT_FALSE(erased);
  EXPECT_EQ(error_to_json(erased.error()).dump(), R"({"code":"vault","detail":"the collection is locked"})");
  expect_everything_kept();
  EXPECT_EQ(vault_.size(), 4u);
}

TEST_F(Erase, AnUnreadableAccountListKeepsEverything) {
  // Overwrites the valid list from SetUp with a lone brace, which does not parse as JSON.
  write_text(data() / "accounts.json", "{");
  auto erased = erase_data(launcher_, vault_);
  ASSERT_FALSE(erased);
  EXPECT_EQ(erased.error().kind(), ErrorKind::Data);
  expect_everything_kept();
  EXPECT_EQ(vault_.size(), 4u);
}
