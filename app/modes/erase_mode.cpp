#include "app/modes/erase_mode.h"

#include <cstdlib>
#include <filesystem>

#include "core/accounts/account_store.h"
#include "core/accounts/keyring_vault.h"
#include "core/instances/instance_store.h"

namespace vantorel {

using launcher_core::ErrorKind;

launcher_core::Status erase_data(const launcher_core::Launcher& launcher, launcher_core::Vault& vault) {
  for (const auto& instance : launcher_core::list_instances(launcher.data_dir())) {
    if (instance.process && launcher_core::is_game_running(*instance.process)) {
      return launcher_core::fail(ErrorKind::Running);
    }
  }
  LC_TRY_ASSIGN(const launcher_core::Accounts accounts, launcher_core::load_accounts(launcher.data_dir()));
  for (const auto& account : accounts.list) LC_TRY(vault.remove(account.id));
  LC_TRY(vault.remove(launcher_core::kCreatorVaultEntry));
  std::error_code ec;
  std::filesystem::remove_all(launcher.data_dir(), ec);
  if (ec) return launcher_core::fail_io(ec);
  return {};
}

int run_erase_mode(const launcher_core::Launcher& launcher) {
  return erase_data(launcher, *launcher_core::keyring_vault()) ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace vantorel
