#include "app/modes/erase_mode.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "core/accounts/account_store.h"
#include "core/accounts/keyring_vault.h"
#include "core/fs/files.h"
#include "core/instances/instance_store.h"

namespace vantorel {

namespace fs = std::filesystem;
using launcher_core::ErrorKind;

namespace {

// What the launcher makes at the top of its data folder.
constexpr std::string_view kRecordFiles[] = {"accounts.json", "settings.json", "skins.json"};
constexpr std::string_view kFolders[] = {"assets",    "cache",    "captures", "instances",
                                         "libraries", "runtimes", "skins",    "versions"};

// Removes each name under the folder, links as links; a missing one is fine.
launcher_core::Status remove_entries(const fs::path& folder, std::span<const std::string_view> names,
                                     bool with_save_temporaries = false) {
  std::error_code ec;
  for (const std::string_view name : names) {
    fs::remove_all(folder / name, ec);
    if (ec) return launcher_core::fail_io(ec);
    // A save cut short leaves its temporary file beside the record.
    if (with_save_temporaries) fs::remove(launcher_core::json_temp_path(folder / name), ec);
    if (ec) return launcher_core::fail_io(ec);
  }
  return {};
}

}  // namespace

launcher_core::Status erase_data(const launcher_core::Launcher& launcher, launcher_core::Vault& vault) {
  const fs::path& data = launcher.data_dir();
  for (const auto& instance : launcher_core::list_instances(data)) {
    if (instance.process && launcher_core::is_game_running(*instance.process)) {
      return launcher_core::fail(ErrorKind::Running);
    }
  }
  // A damaged account list stops the erase before anything is deleted.
  LC_TRY(launcher_core::load_accounts(data));
  LC_TRY(vault.remove_all());

  // An entry that is itself a link goes as a link: what it points to is not
  // the launcher's to delete.
  LC_TRY(remove_entries(data, kFolders));
  LC_TRY(remove_entries(data, kRecordFiles, true));
  std::error_code ec;
  // The folder goes only when nothing of the user's is left in it, and never
  // through a link the user made.
  if (fs::is_symlink(data, ec) || ec) return {};
  if (fs::remove(data, ec) || !ec) return {};
  if (ec == std::errc::directory_not_empty || ec.value() == EEXIST) return {};
  return launcher_core::fail_io(ec);
}

int run_erase_mode(const launcher_core::Launcher& launcher) {
  return erase_data(launcher, *launcher_core::keyring_vault()) ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace vantorel
