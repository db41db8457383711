#pragma once
// A valid game session for the active account: the stored game token while it
// has more than ten minutes left, otherwise fresh tokens obtained silently
// with the stored refresh token.

#include <cstdint>
#include <stop_token>
#include <string>

#include "core/accounts/account_services.h"
#include "core/accounts/account_store.h"
#include "core/accounts/vault.h"
#include "core/error.h"
#include "core/launcher.h"

namespace launcher_core {

// Never stored; the launch puts these into the game's command line.
struct GameSession {
  std::string name;
  std::string id;
  std::string access_token;
  std::string client_id;
};

// Seconds of remaining life at or below which a stored game token is refreshed.
inline constexpr std::uint64_t kRefreshMargin = 600;

// NoAccount without an active account that is listed; SessionExpired when no
// usable secret is stored, the refresh token is refused, or the new tokens
// belong to another profile. Refreshes of one account never overlap; a second
// caller waits and then uses what the first stored.
Result<GameSession> active_session(const Launcher& launcher, const AccountServices& services,
                                   std::stop_token stop = {});
Result<GameSession> active_session(const Launcher& launcher, std::stop_token stop = {});

// LoginNotConfigured when the client id is not configured, even for a valid token.
Result<GameSession> new_session(const AccountServices& services, const Account& account,
                                const Secret& secret);

}  // namespace launcher_core
