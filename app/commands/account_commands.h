#pragma once
// Command bodies: signing in, switching and removing accounts.
// Each answers the accounts view or fails with a LauncherError.

#include <string>

#include "app/commands/command_body.h"
#include "core/accounts/account_services.h"
#include "core/accounts/sign_in.h"
#include "core/accounts/vault.h"

namespace vantorel::commands {

BodyResult sign_in(const Launcher& launcher, Jobs& jobs, const std::string& title, const std::string& body,
                   const AppHandle& app);
BodyResult activate_account(const Launcher& launcher, const std::string& id);
BodyResult remove_account(const Launcher& launcher, const std::string& id);

// The same bodies with their services given: the keyring, configuration and
// clock of the program, or a test's.
BodyResult sign_in_using(const Launcher& launcher, Jobs& jobs, const std::string& title,
                         const std::string& body, const AppHandle& app,
                         const launcher_core::AccountServices& services,
                         const launcher_core::SignInOptions& options);
BodyResult remove_account_using(const Launcher& launcher, launcher_core::Vault& vault, const std::string& id);

}  // namespace vantorel::commands
