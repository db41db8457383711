// The account commands reached through the dispatcher, as the page calls them.

#include <gtest/gtest.h>

#include "core/accounts/account_store.h"
#include "tests/support/command_harness.h"

using namespace launcher_core;
using vantorel_test::CommandHarness;
using Kind = vantorel_test::RecordingReply::Kind;

// Runs three calls in a row on one harness, so the state carries over: the first makes "b" active,
// and the two that fail must leave it so, which the last line checks.
TEST(AccountDispatch, ActivateAccountAnswersTheViewOrItsError) {
  CommandHarness harness;
  ASSERT_TRUE(
      save_accounts(harness.data_dir(), Accounts{"a", {{"a", "A", std::nullopt}, {"b", "B", "https://s"}}}));

  auto ok = harness.call("activate_account", R"({"id":"b"})");
  EXPECT_EQ(ok.kind, Kind::Ok);
  EXPECT_EQ(
      ok.text,
      R"({"active":"b","list":[{"id":"a","name":"A","skin":null},{"id":"b","name":"B","skin":"https://s"}]})");

  // Here the command itself fails, so the answer is the error as JSON.
  auto missing = harness.call("activate_account", R"({"id":"c"})");
  EXPECT_EQ(missing.kind, Kind::Error);
  EXPECT_EQ(missing.text, R"({"code":"notFound","detail":"c"})");

  // Argument keys are case-sensitive, so "ID" does not supply `id`. A missing argument has its own
  // reply kind and a plain text instead of JSON.
  auto refused = harness.call("activate_account", R"({"ID":"a"})");
  EXPECT_EQ(refused.kind, Kind::Refused);
  EXPECT_EQ(
      refused.text,
      "invalid args `id` for command `activate_account`: command activate_account missing required key id");
  EXPECT_EQ(load_accounts(harness.data_dir())->active, "b");
}
