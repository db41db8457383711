/*
 * Tests activating and removing accounts against an accounts.json in a temporary directory and a
 * vault held in memory. A test saves a starting state, runs a command, and checks the JSON answer,
 * the file read back or the vault. Together the removal tests fix an order: the file is read
 * first, the secret is deleted next, and the file is rewritten last. A failure at one step
 * therefore leaves the later ones undone.
 */
#include "app/commands/account_commands.h"

#include <gtest/gtest.h>

#include "core/accounts/account_store.h"
#include "tests/support/memory_vault.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::MemoryVault;
using vantorel_test::read_text;
using vantorel_test::TempDir;

namespace {

// The vault holds secrets for "a", "b" and "c" before each test, whichever accounts the file goes
// on to list. The launcher is optional because it can be opened only once the directory exists.
class AccountCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    launcher_.emplace(Launcher::open(dir_.path()).value());
    for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(vault_.set(id, "secret"));
  }
  void save(const Accounts& accounts) { ASSERT_TRUE(save_accounts(dir_.path(), accounts)); }
  std::string file() const { return read_text(dir_ / "accounts.json"); }
  // Gives success and failure alike as one JSON text, so a test can compare the whole answer in
  // one step.
  std::string remove(const std::string& id) {
    auto reply = vantorel::commands::remove_account_using(*launcher_, vault_, id);
    return reply ? reply->dump() : error_to_json(reply.error()).dump();
  }

  TempDir dir_;
  std::optional<Launcher> launcher_;
  MemoryVault vault_;
};

// The active account sits in the middle, so removing it leaves one account on each side and shows
// which becomes active.
const Accounts kThree{"b", {{"a", "A", std::nullopt}, {"b", "B", std::nullopt}, {"c", "C", std::nullopt}}};

}  // namespace

TEST_F(AccountCommands, ActivateSetsTheActiveAccountAndAnswersTheView) {
  save(kThree);
  auto reply = vantorel::commands::activate_account(*launcher_, "c");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->dump(),
            R"({"active":"c","list":[{"id":"a","name":"A","skin":null},{"id":"b","name":"B","skin":null},)"
            R"({"id":"c","name":"C","skin":null}]})");
  // Reading the file again shows that the change was saved and not only answered.
  EXPECT_EQ(load_accounts(dir_.path())->active, "c");
}

TEST_F(AccountCommands, ActivatingAnUnknownIdIsNotFoundAndWritesNothing) {
  save(kThree);
  const std::string before = file();
  auto reply = vantorel::commands::activate_account(*launcher_, "zz");
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(error_to_json(reply.error()).dump(), R"({"code":"notFound","detail":"zz"})");
  EXPECT_EQ(file(), before);
  // With no file at all the answer is still NotFound, and the failed lookup must not create the
  // file.
  TempDir empty;
  auto none = vantorel::commands::activate_account(Launcher::open(empty.path()).value(), "a");
  EXPECT_EQ(none.error().kind(), ErrorKind::NotFound);
  EXPECT_FALSE(std::filesystem::exists(empty / "accounts.json"));
}

TEST_F(AccountCommands, RemoveChoosesTheNextActiveAccount) {
  struct Case {
    Accounts before;
    std::string id;
    Accounts after;
  };
  const Case cases[] = {
      // The active one goes: the first remaining account becomes active.
      {kThree, "b", {"a", {{"a", "A", std::nullopt}, {"c", "C", std::nullopt}}}},
      // Another one goes: the active account stays.
      {kThree, "c", {"b", {{"a", "A", std::nullopt}, {"b", "B", std::nullopt}}}},
      // The last one goes.
      {{"a", {{"a", "A", std::nullopt}}}, "a", {std::nullopt, {}}},
      // An id listed twice loses both entries.
      {{std::nullopt, {{"a", "A", std::nullopt}, {"b", "B", std::nullopt}, {"a", "A2", std::nullopt}}},
       "a",
       {std::nullopt, {{"b", "B", std::nullopt}}}},
      // An id that is not listed but active: the first account becomes active.
      {{"ghost", {{"a", "A", std::nullopt}}}, "ghost", {"a", {{"a", "A", std::nullopt}}}},
      {{"ghost", {}}, "ghost", {std::nullopt, {}}},
      // Not listed, not active: the file is rewritten unchanged.
      {kThree, "zz", kThree},
  };
  // The cases share one vault that is filled only once. By the fourth case the secret of "a" is
  // already gone, and "ghost" and "zz" never had one, so removing an account whose secret is
  // missing has to succeed.
  for (const auto& c : cases) {
    save(c.before);
    const std::string reply = remove(c.id);
    // The answer must describe the state after the removal: taking "b" from kThree leaves "a" and
    // "c", with "a" active.
    EXPECT_EQ(reply, write_accounts_view(c.after)) << c.id;
    EXPECT_EQ(load_accounts(dir_.path()).value(), c.after) << c.id;
    EXPECT_FALSE(vault_.entry(c.id).has_value()) << c.id;
  }
}

TEST_F(AccountCommands, RemoveKeepsOtherSecrets) {
  save(kThree);
  remove("a");
  EXPECT_FALSE(vault_.entry("a").has_value());
  EXPECT_TRUE(vault_.entry("b").has_value());
  EXPECT_TRUE(vault_.entry("c").has_value());
}

TEST_F(AccountCommands, AKeyringFailureLeavesTheFileAndTheAccount) {
  save(kThree);
  const std::string before = file();
  // "b" is the active account, so a removal that wrote the file before asking the vault would show
  // up both in the list and in the active id.
  vault_.fail_remove("Cannot delete an item in a locked collection");
  EXPECT_EQ(remove("b"), R"({"code":"vault","detail":"Cannot delete an item in a locked collection"})");
  EXPECT_EQ(file(), before);
}

TEST_F(AccountCommands, AnUnreadableFileStopsRemovalBeforeTheKeyring) {
  vantorel_test::write_text(dir_ / "accounts.json", "{");
  // Only the start of the error is compared, which leaves the wording of the parser's message
  // open.
  EXPECT_TRUE(remove("a").starts_with(R"({"code":"data")"));
  EXPECT_TRUE(vault_.entry("a").has_value());
}
