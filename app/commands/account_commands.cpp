/*
 * Turns the core library's account operations into command answers. Sign-in runs as a job, while
 * activating and removing call the core directly, and all of them end in view_of, which gives the
 * accounts JSON on success and keeps the original error on failure. The plain sign_in and
 * remove_account pass the system services on to their _using forms.
 */
#include "app/commands/account_commands.h"

#include "core/accounts/account_actions.h"
#include "core/accounts/account_store.h"

namespace vantorel::commands {

namespace {

// One fixed job key shared by all sign-ins, unlike publishing, whose key is the instance id.
inline constexpr const char* kSignInJob = "sign-in";

BodyResult view_of(const Result<launcher_core::Accounts>& accounts) {
  if (!accounts) return std::unexpected(accounts.error());
  return launcher_core::accounts_json(*accounts);
}

}  // namespace

BodyResult sign_in_using(const Launcher& launcher, Jobs& jobs, const std::string& title,
                         const std::string& body, const AppHandle& app,
                         const launcher_core::AccountServices& services,
                         const launcher_core::SignInOptions& options) {
  return view_of(run_job(jobs, kSignInJob, [&](std::stop_token stop) -> Result<launcher_core::Accounts> {
    // The opener is dereferenced below, so a handle without one must end here with an I/O failure.
    if (!app.opener)
      return launcher_core::fail(launcher_core::LauncherError::io_message("no browser can be opened"));
    return launcher_core::microsoft_sign_in(launcher, services, *app.opener, title, body, stop, options);
  }));
}

BodyResult sign_in(const Launcher& launcher, Jobs& jobs, const std::string& title, const std::string& body,
                   const AppHandle& app) {
  return sign_in_using(launcher, jobs, title, body, app, launcher_core::AccountServices::system(), {});
}

BodyResult activate_account(const Launcher& launcher, const std::string& id) {
  return view_of(launcher_core::activate_account(launcher.data_dir(), id));
}

BodyResult remove_account_using(const Launcher& launcher, launcher_core::Vault& vault,
                                const std::string& id) {
  return view_of(launcher_core::remove_account(launcher.data_dir(), vault, id));
}

BodyResult remove_account(const Launcher& launcher, const std::string& id) {
  // What system() answers lives until this whole statement ends, so the vault reference holds
  // throughout the removal.
  return remove_account_using(launcher, *launcher_core::AccountServices::system().vault, id);
}

}  // namespace vantorel::commands
