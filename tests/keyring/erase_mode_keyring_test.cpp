// The erase mode against a real Secret Service (see scripts/test.sh).

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include "app/modes/erase_mode.h"
#include "core/accounts/account_store.h"
#include "core/accounts/keyring_vault.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;

namespace {

// Another program's item with the same attribute names and values.
const SecretSchema* other_schema() {
  // Built once and kept for the life of the process, so each call gives the same address to
  // libsecret.
  static const SecretSchema schema = [] {
    // Zeroed first, so the unused attribute slots have a null name, which ends the list.
    SecretSchema s{};
    s.name = "org.example.OtherProgram";
    // Without a flag libsecret matches the schema name too, which is what tells this item apart
    // from the launcher's entry with equal attributes.
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"entry", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

}  // namespace

TEST(EraseModeKeyring, DeletesEveryEntryOfTheLauncherAndExitsWithZero) {
  vantorel_test::TempDir dir;
  // The process id keeps the names apart from those of another run on the same keyring.
  const std::string id = "erase-" + std::to_string(::getpid());
  // An entry of no listed account: one whose account was removed while the keyring was away.
  const std::string orphan = id + "-orphan";
  ASSERT_TRUE(save_accounts(dir / "data", Accounts{id, {{id, "Player", std::nullopt}}}));
  ASSERT_TRUE(vault_set(id, "secret"));
  ASSERT_TRUE(vault_set(orphan, "secret"));
  GError* error = nullptr;
  // Shares service and entry with the launcher's own item for this id, so an erase that matched by
  // attributes alone would delete it as well.
  ASSERT_TRUE(secret_password_store_sync(other_schema(), SECRET_COLLECTION_DEFAULT, "other", "kept", nullptr,
                                         &error, "service", "Vantorel", "entry", id.c_str(), nullptr));
  const auto launcher = Launcher::open(dir / "data").value();

  EXPECT_EQ(vantorel::run_erase_mode(launcher), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));
  // The outer value() needs a lookup that worked, so an unreachable keyring does not pass for a
  // deleted entry.
  EXPECT_FALSE(vault_get(id).value().has_value());
  EXPECT_FALSE(vault_get(orphan).value().has_value());
  EXPECT_FALSE(vault_get(std::string(kCreatorVaultEntry)).value().has_value());

  gchar* other = secret_password_lookup_sync(other_schema(), nullptr, &error, "service", "Vantorel", "entry",
                                             id.c_str(), nullptr);
  // A null result means either a failed lookup or no item, so the error is checked first.
  ASSERT_EQ(error, nullptr);
  ASSERT_NE(other, nullptr) << "another program's item was deleted";
  EXPECT_STREQ(other, "kept");
  secret_password_free(other);
  // The erase must leave this item alone, so the test removes it itself.
  secret_password_clear_sync(other_schema(), nullptr, nullptr, "entry", id.c_str(), nullptr);
}
