/*
 * Fixes how accounts.json is read, written and updated, mostly by way of a file in a temporary
 * directory. The tests separate three kinds of trouble: a missing file counts as no accounts, text
 * that does not fit is a Data error, and a path that cannot be read is an Io error. Writing has
 * two forms, the indented file and the compact view, and both are compared as exact text. An
 * active id that matches no listed account is kept as it is.
 */
#include "core/accounts/account_store.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;

namespace {

// The active account is second and the only one with a skin, so the two entries cover both a null
// and a set skin, and an update of the wrong entry would be noticed.
Accounts two_accounts() {
  return Accounts{"b", {{"a", "Alex", std::nullopt}, {"b", "Bea", "https://textures.example/b"}}};
}

}  // namespace

TEST(AccountStore, MissingFileReadsAsEmptyAndCreatesNothing) {
  TempDir dir;
  auto accounts = load_accounts(dir.path());
  ASSERT_TRUE(accounts.has_value());
  EXPECT_EQ(*accounts, Accounts{});
  EXPECT_EQ(write_accounts_view(*accounts), R"({"active":null,"list":[]})");
  EXPECT_FALSE(std::filesystem::exists(dir / "accounts.json"));
}

// The comparison covers the two-space indent, the order of the fields, the explicit null for a
// missing skin and the absence of a final newline.
TEST(AccountStore, SavedFileIsPrettyInFieldOrderAndReadsBack) {
  TempDir dir;
  ASSERT_TRUE(save_accounts(dir.path(), two_accounts()));
  EXPECT_EQ(read_text(dir / "accounts.json"),
            "{\n  \"active\": \"b\",\n  \"list\": [\n    {\n      \"id\": \"a\",\n      \"name\": \"Alex\",\n"
            "      \"skin\": null\n    },\n    {\n      \"id\": \"b\",\n      \"name\": \"Bea\",\n"
            "      \"skin\": \"https://textures.example/b\"\n    }\n  ]\n}");
  EXPECT_EQ(load_accounts(dir.path()).value(), two_accounts());
  EXPECT_EQ(write_accounts_view(two_accounts()),
            R"({"active":"b","list":[{"id":"a","name":"Alex","skin":null},{"id":"b","name":"Bea",)"
            R"("skin":"https://textures.example/b"}]})");
}

// Unknown keys are ignored, and an absent `active` or `skin` reads the same as null. The active id
// "x" names no listed account and still survives parsing.
TEST(AccountStore, LenientReading) {
  struct Case {
    const char* text;
    Accounts expected;
  };
  const Case cases[] = {
      {R"({"list":[]})", {}},
      {R"({"active":null,"list":[{"id":"a","name":"A"}],"extra":1})",
       {std::nullopt, {{"a", "A", std::nullopt}}}},
      {R"({"active":"x","list":[{"id":"a","name":"A","skin":null,"cape":"c"}]})",
       {"x", {{"a", "A", std::nullopt}}}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accounts(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error().message();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

// With no active account there is nobody to give the skin to, yet the file is written again: the
// absent `active` comes back as null and the text is indented.
TEST(AccountStore, OnlyAnEmptyListIsWrittenBackWithActiveNull) {
  TempDir dir;
  write_text(dir / "accounts.json", R"({"list":[]})");
  ASSERT_TRUE(update_account(dir.path(), "https://x"));
  EXPECT_EQ(read_text(dir / "accounts.json"), "{\n  \"active\": null,\n  \"list\": []\n}");
}

// Each message is compared by its beginning only, so it may go on after that. The empty text in
// the last case matches any message, which leaves only the error kind to check there.
TEST(AccountStore, MalformedFilesAreDataErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "missing field `list`"},
      {R"({"list":[{"name":"A"}]})", "missing field `id`"},
      {R"({"list":[{"id":"a"}]})", "missing field `name`"},
      {R"({"list":[{"id":5,"name":"A"}]})", "invalid type: integer `5`, expected a string"},
      {R"({"list":{}})", "invalid type: map, expected a sequence"},
      {"not json", ""},
  };
  for (const auto& [text, message] : cases) {
    TempDir dir;
    write_text(dir / "accounts.json", text);
    auto loaded = load_accounts(dir.path());
    ASSERT_FALSE(loaded.has_value()) << text;
    EXPECT_EQ(loaded.error().kind(), ErrorKind::Data) << text;
    EXPECT_TRUE(loaded.error().message().starts_with(message)) << loaded.error().message();
  }
}

TEST(AccountStore, UnreadableFileIsIo) {
  TempDir dir;
  // A directory in the file's place exists but cannot be read as a file, so it must not pass for a
  // missing one.
  std::filesystem::create_directories(dir / "accounts.json");
  auto loaded = load_accounts(dir.path());
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().kind(), ErrorKind::Io);
}

// "b" is known, so its entry changes at its old position; "d" is new and goes to the end.
TEST(AccountStore, UpsertReplacesInPlaceOrAppends) {
  std::vector<Account> list = {{"a", "A", std::nullopt}, {"b", "B", std::nullopt}, {"c", "C", std::nullopt}};
  upsert_account(list, {"b", "B2", "https://s"});
  upsert_account(list, {"d", "D", std::nullopt});
  const std::vector<Account> expected = {
      {"a", "A", std::nullopt}, {"b", "B2", "https://s"}, {"c", "C", std::nullopt}, {"d", "D", std::nullopt}};
  EXPECT_EQ(list, expected);
}

TEST(AccountStore, UpdateAccountSetsTheActiveSkin) {
  TempDir dir;
  ASSERT_TRUE(save_accounts(dir.path(), two_accounts()));
  // An empty skin is a value to store: it clears the active account's skin instead of leaving the
  // old one.
  ASSERT_TRUE(update_account(dir.path(), std::nullopt));
  Accounts expected = two_accounts();
  expected.list[1].skin = std::nullopt;
  EXPECT_EQ(load_accounts(dir.path()).value(), expected);
}

TEST(AccountStore, UpdateAccountWithoutActiveRewritesUnchanged) {
  TempDir dir;
  Accounts accounts = two_accounts();
  // No entry has the id "gone", so the new skin must go nowhere. The file is already in its saved
  // form, so writing it again gives the same bytes.
  accounts.active = "gone";
  ASSERT_TRUE(save_accounts(dir.path(), accounts));
  const std::string before = read_text(dir / "accounts.json");
  ASSERT_TRUE(update_account(dir.path(), "https://new"));
  EXPECT_EQ(read_text(dir / "accounts.json"), before);
}

// A missing file gives NoAccount. Otherwise the stored id is returned without a look at the list,
// so a caller that needs the account's entry has to check for it.
TEST(AccountStore, ActiveAccountIsTheIdAsWritten) {
  TempDir dir;
  EXPECT_EQ(active_account(dir.path()).error().kind(), ErrorKind::NoAccount);
  Accounts accounts = two_accounts();
  accounts.active = "not-listed";
  ASSERT_TRUE(save_accounts(dir.path(), accounts));
  EXPECT_EQ(active_account(dir.path()).value(), "not-listed");
}
