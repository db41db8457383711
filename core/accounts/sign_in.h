#pragma once
// Adding a Microsoft account: the authorization-code flow of a public client
// with PKCE, through the system browser and a listener on the loopback
// interface, then the Xbox and game-services chain. The new account is stored
// and made active.

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/accounts/account_services.h"
#include "core/accounts/account_store.h"
#include "core/accounts/loopback_listener.h"
#include "core/error.h"
#include "core/launcher.h"
#include "core/platform/opener.h"

namespace launcher_core {

struct SignInOptions {
  // How long the user has to finish in the browser.
  std::chrono::milliseconds redirect_limit{300'000};
  std::chrono::milliseconds head_limit = kRedirectHeadLimit;
};

// The saved accounts with the new one active. The page shown to the browser
// carries `title` (twice) and `body`. Cancelling closes the listener at once.
Result<Accounts> microsoft_sign_in(const Launcher& launcher, const AccountServices& services, Opener& opener,
                                   std::string_view title, std::string_view body, std::stop_token stop = {},
                                   const SignInOptions& options = {});

// Microsoft's authorize page for this attempt.
std::string authorize_url(const Endpoints& endpoints, std::string_view client_id,
                          std::string_view redirect_uri, std::string_view state, std::string_view challenge);

}  // namespace launcher_core
