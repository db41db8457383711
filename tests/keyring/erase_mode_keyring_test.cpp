// The erase mode against a real Secret Service (see scripts/test.sh).

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/modes/erase_mode.h"
#include "core/accounts/account_store.h"
#include "core/accounts/keyring_vault.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;

TEST(EraseModeKeyring, DeletesTheEntriesOfTheAccountsAndExitsWithZero) {
  vantorel_test::TempDir dir;
  const std::string id = "erase-" + std::to_string(::getpid());
  const std::string bystander = id + "-other";
  ASSERT_TRUE(save_accounts(dir / "data", Accounts{id, {{id, "Player", std::nullopt}}}));
  ASSERT_TRUE(vault_set(id, "secret"));
  ASSERT_TRUE(vault_set(bystander, "kept"));
  const auto launcher = Launcher::open(dir / "data").value();

  EXPECT_EQ(vantorel::run_erase_mode(launcher), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));
  EXPECT_FALSE(vault_get(id).value().has_value());
  EXPECT_FALSE(vault_get(std::string(kCreatorVaultEntry)).value().has_value());
  EXPECT_EQ(vault_get(bystander).value(), std::optional<std::string>("kept"));
  ASSERT_TRUE(vault_delete(bystander));
}
