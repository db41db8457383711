#pragma once
// The erase mode: removes everything the launcher stored for the user: every
// keyring entry of the launcher first, then the files and folders it made in
// the data folder. A data folder may be one the user chose with "--data" and
// hold files of their own: those stay, and so does the folder then. It
// refuses while any instance's game still runs.

#include "core/accounts/vault.h"
#include "core/error.h"
#include "core/launcher.h"

namespace vantorel {

// Running while a game runs (nothing removed); the error of accounts.json or
// of the keyring (the data folder stays); Io when one of the launcher's
// entries, or the folder left empty, cannot be removed. A data folder that is
// a link stays, with the target's own files: only the launcher's go.
launcher_core::Status erase_data(const launcher_core::Launcher& launcher, launcher_core::Vault& vault);

// The process entry of "--erase", with the desktop keyring: 0 when erased, 1 otherwise.
int run_erase_mode(const launcher_core::Launcher& launcher);

}  // namespace vantorel
