#pragma once
// From a Microsoft access token to a game session: Xbox Live user
// authentication, XSTS authorization for the game services, the game
// services' login, and the player's profile.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounts/account_services.h"
#include "core/accounts/account_store.h"
#include "core/accounts/token_request.h"
#include "core/accounts/vault.h"
#include "core/error.h"
#include "core/launcher.h"

namespace launcher_core {

struct XboxToken {
  std::string token;
  // The user hashes of DisplayClaims.xui, in order.
  std::vector<std::string> user_hashes;
};

struct MinecraftToken {
  std::string access_token;
  std::uint64_t expires_in = 0;
};

struct XboxLogin {
  Account account;
  Secret secret;
};

// The whole chain. The secret's expiry is the clock's reading after the
// profile arrived plus the game token's lifetime. Nothing is retried.
Result<XboxLogin> xbox_login(const Launcher& launcher, const TokenResponse& tokens, const UnixClock& clock,
                             std::stop_token stop = {});

// The player's profile for a game access token, as an account: NoMinecraft on
// 404; the skin is the first "ACTIVE" one, its address moved to https.
Result<Account> fetch_profile(const Launcher& launcher, std::string_view game_token,
                              std::stop_token stop = {});

// POST of the value as compact JSON, expecting JSON back. Network when the
// request cannot be sent or its answer read; any status is an answer.
Result<HttpResponse> post_json(const Launcher& launcher, const std::string& url, const nlohmann::json& value,
                               std::stop_token stop = {});

// A 2xx answer read as the record; other statuses by refused_status_error.
Result<XboxToken> read_xbox_token(std::string_view label, long status, std::string_view body);
Result<MinecraftToken> read_minecraft_token(long status, std::string_view body);

// "http://" at the start becomes "https://"; anything else stays as it is.
std::string secure_skin_address(std::string_view url);

}  // namespace launcher_core
