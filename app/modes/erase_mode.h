#pragma once
// The erase mode: removes everything the launcher stored for the user, the
// keyring entries of every account and of the cloud creator first, then the
// whole data folder. It refuses while any instance's game still runs.

#include "core/accounts/vault.h"
#include "core/error.h"
#include "core/launcher.h"

namespace vantorel {

// Running while a game runs (nothing removed); the error of accounts.json or
// of the first keyring entry that cannot be deleted (the data folder stays);
// Io when the folder cannot be removed completely.
launcher_core::Status erase_data(const launcher_core::Launcher& launcher, launcher_core::Vault& vault);

// The process entry of "--erase", with the desktop keyring: 0 when erased, 1 otherwise.
int run_erase_mode(const launcher_core::Launcher& launcher);

}  // namespace vantorel
