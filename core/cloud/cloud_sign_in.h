#pragma once
// The player's cloud session: a challenge from the cloud, signed with the key
// of the player's certificate from the game services, exchanged for a token
// that is kept in memory for the active account until shortly before it runs
// out. One sign-in at a time; concurrent callers wait for it and reuse it.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>

#include "core/accounts/account_services.h"
#include "core/accounts/game_session.h"
#include "core/cloud_session.h"
#include "core/error.h"
#include "core/json/json_value.h"
#include "core/launcher.h"

namespace launcher_core {

// A cached session is reused only while it has more than this left.
inline constexpr std::uint64_t kCloudSessionMargin = 60;

struct Challenge {
  std::string challenge;
};

struct KeyPair {
  std::string private_key;  // PEM, PKCS#8
  std::string public_key;   // PEM
};

struct Certificate {
  KeyPair key_pair;
  std::string public_key_signature;
  std::string expires_at;
};

struct SignedIn {
  std::string token;
  std::uint64_t expires = 0;
};

Result<Challenge> read_challenge(const json::Value& value);
Result<KeyPair> read_key_pair(const json::Value& value);
Result<Certificate> read_certificate(const json::Value& value);
Result<SignedIn> read_signed_in(const json::Value& value);

// The signed text: "Vantorel " and the challenge.
std::string challenge_message(std::string_view challenge);

// The sign-in object, keys in ascending byte order.
Result<nlohmann::json> sign_in_body(const Challenge& challenge, const Certificate& certificate,
                                    const std::string& signature, const GameSession& session);

// One whole sign-in for the game session; nothing is cached here.
Result<CloudSession> cloud_sign_in(const Launcher& launcher, const GameSession& session,
                                   std::stop_token stop = {});

// The bearer of the player's requests: the cached session of the active
// account, or a new sign-in. CloudNotConfigured without a cloud address,
// before any account work.
Result<std::string> cloud_session_token(const Launcher& launcher, const AccountServices& services,
                                        std::stop_token stop = {});

}  // namespace launcher_core
