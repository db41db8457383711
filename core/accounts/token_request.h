#pragma once
// Microsoft's token endpoint: the code of a sign-in, or a stored refresh
// token, exchanged for an access token and a new refresh token.

#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/launcher.h"
#include "core/net/form_encoding.h"

namespace launcher_core {

inline constexpr std::string_view kSignInScope = "XboxLive.signin offline_access";
inline constexpr std::string_view kAuthorizePath = "/consumers/oauth2/v2.0/authorize";
inline constexpr std::string_view kTokenPath = "/consumers/oauth2/v2.0/token";

struct TokenResponse {
  std::string access_token;
  std::string refresh_token;
};

// One POST of the pairs as a form. 2xx: the tokens (Data when they do not
// read); 5xx: Network with the status; otherwise the service's error:
// "invalid_grant" is SessionExpired, any other is Login with its text, and an
// unreadable refusal is Login with the status. Nothing is retried.
Result<TokenResponse> request_token(const Launcher& launcher, const FormPairs& pairs,
                                    std::stop_token stop = {});

}  // namespace launcher_core
