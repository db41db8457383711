#pragma once
// The creator's account with the cloud service: a creator key turned into the
// creator token kept in the keyring, the creator's overview, and the page
// where a key is asked for. The token is never kept anywhere but the keyring.

#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>

#include "core/accounts/account_services.h"
#include "core/error.h"
#include "core/json/json_value.h"
#include "core/launcher.h"
#include "core/net/endpoints.h"

namespace launcher_core {

// The service's answer to a redeemed key.
struct Redeemed {
  std::string team;
  std::string token;
};

Result<Redeemed> read_redeemed(const json::Value& value);

// Sends the key without any bearer (the key is the credential), stores the
// token in the keyring entry "creator", replacing any earlier one, and
// answers the creator's team. Nothing is stored when the service refuses.
Result<std::string> redeem_creator_key(const Launcher& launcher, const AccountServices& services,
                                       const std::string& key, std::stop_token stop = {});

// The creator's overview as the service wrote it (keys in sorted order).
// Without a stored token the active player's session is tried; with neither,
// Cloud "notCreator" and nothing is sent.
Result<nlohmann::json> fetch_creator_dashboard(const Launcher& launcher, const AccountServices& services,
                                               std::stop_token stop = {});

// The cloud address followed by "/creadores", or CloudNotConfigured.
Result<std::string> creator_page_address(const Endpoints& endpoints);

}  // namespace launcher_core
