// The vault against a real Secret Service (run inside a private D-Bus session
// with an unlocked gnome-keyring; see scripts/test.sh).

#include "core/accounts/keyring_vault.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

using namespace launcher_core;

namespace {

// Names of their own per test and process, as tests run side by side.
std::string unique_name(const char* base) {
  // "account" in the test SetReplacesTheValue of process 4711 becomes
  // "account-SetReplacesTheValue-4711". It reads the current test's info, so it can be called only
  // while a test runs.
  return std::string(base) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
         std::to_string(::getpid());
}

}  // namespace

TEST(KeyringVault, AMissingEntryReadsAsNone) {
  auto got = vault_get(unique_name("never-set"));
  // Two layers are checked: the lookup itself must succeed, and only the optional inside it is
  // empty. A missing entry is therefore not an error.
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_FALSE(got->has_value());
}

TEST(KeyringVault, SetReplacesTheValue) {
  const std::string name = unique_name("account");
  ASSERT_TRUE(vault_set(name, "first"));
  ASSERT_TRUE(vault_set(name, "second"));
  auto got = vault_get(name);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  // The second write must replace the item under the same name, not fail or leave the first value
  // to be found.
  EXPECT_TRUE(*got == std::optional<std::string>("second"));
  ASSERT_TRUE(vault_delete(name));
}

TEST(KeyringVault, DeletingTwiceSucceedsBothTimes) {
  const std::string name = unique_name("gone");
  ASSERT_TRUE(vault_set(name, "value"));
  auto first = vault_delete(name);
  EXPECT_TRUE(first.has_value()) << first.error().message();
  // The entry is already gone here, so this shows that deleting needs no check for existence
  // beforehand.
  auto second = vault_delete(name);
  EXPECT_TRUE(second.has_value()) << second.error().message();
  EXPECT_FALSE(vault_get(name).value().has_value());
  // The same holds for a name that was never stored.
  EXPECT_TRUE(vault_delete(unique_name("never-set")).has_value());
}

TEST(KeyringVault, EntriesAreKeptApartByName) {
  const std::string a = unique_name("a");
  const std::string b = unique_name("b");
  ASSERT_TRUE(vault_set(a, "for a"));
  ASSERT_TRUE(vault_set(b, "for b"));
  ASSERT_TRUE(vault_delete(a));
  // Both sides matter: the deleted entry is gone, and its neighbour keeps its value.
  EXPECT_FALSE(vault_get(a).value().has_value());
  EXPECT_TRUE(vault_get(b).value() == std::optional<std::string>("for b"));
  ASSERT_TRUE(vault_delete(b));
}

TEST(KeyringVault, UnusualNamesArePassedThroughUnchanged) {
  // Non-ASCII letters, a slash, colons, asterisks, quotes and spaces would show any escaping,
  // pattern matching or splitting of the name.
  const std::string name = unique_name("Ünïcödé id/with:colons *and* \"quotes\"");
  ASSERT_TRUE(vault_set(name, "x"));
  EXPECT_TRUE(vault_get(name).value() == std::optional<std::string>("x"));
  // One trailing space makes a different name, so names are neither trimmed nor matched by prefix.
  EXPECT_FALSE(vault_get(name + " ").value().has_value());
  ASSERT_TRUE(vault_delete(name));
}

// Writes through the vault but reads with libsecret directly, using a schema spelled out by hand.
// A change of schema name, attribute names or service text in the vault would make existing
// entries unreachable, and this lookup would then find nothing.
TEST(KeyringVault, TheSecretIsStoredUnderTheFixedSchema) {
  const std::string name = unique_name("schema");
  ASSERT_TRUE(store_secret(*keyring_vault(), name, Secret{"r", "m", 5}));
  SecretSchema schema{};
  schema.name = "org.vantorel.Secret";
  schema.flags = SECRET_SCHEMA_NONE;
  schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[1] = {"entry", SECRET_SCHEMA_ATTRIBUTE_STRING};
  GError* error = nullptr;
  gchar* text = secret_password_lookup_sync(&schema, nullptr, &error, "service", "Vantorel", "entry",
                                            name.c_str(), nullptr);
  ASSERT_EQ(error, nullptr);
  ASSERT_NE(text, nullptr);
  // The text is compared whole, so key names, their order and the absence of spaces are all part
  // of the stored format.
  EXPECT_TRUE(std::string(text) == R"({"refresh":"r","minecraft":"m","expires":5})");
  secret_password_free(text);
  ASSERT_TRUE(vault_delete(name));
}
