/*
 * Turns a creator key into a stored token and reads the creator's overview from the cloud.
 * Redeeming posts the key, splits the reply into a team and a token, puts the token in the vault
 * and hands back just the team. The dashboard call looks for that vault entry first and falls back
 * on an active account. Each step returns at its first failure, so the vault is written only after
 * the reply was read in full.
 */
#include "core/cloud/creator_account.h"

#include "core/accounts/account_store.h"
#include "core/accounts/vault.h"
#include "core/cloud/cloud_address.h"
#include "core/cloud/cloud_reply.h"
#include "core/cloud/cloud_request.h"
#include "core/cloud/player_key.h"
#include "core/fs/files.h"
#include "core/json/read.h"

namespace launcher_core {

namespace {

constexpr std::string_view kRedeemPath = "/api/creator/redeem";
constexpr std::string_view kDashboardPath = "/api/creator";
constexpr std::string_view kCreatorPage = "/creadores";

}  // namespace

Result<Redeemed> read_redeemed(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct Redeemed"));
  Redeemed redeemed;
  LC_TRY_ASSIGN(redeemed.team, r.required<std::string>("team", json::read_string));
  LC_TRY_ASSIGN(redeemed.token, r.required<std::string>("token", json::read_string));
  return redeemed;
}

Result<std::string> redeem_creator_key(const Launcher& launcher, const AccountServices& services,
                                       const std::string& key, std::stop_token stop) {
  // The key is as good as a password: it goes where a bearer may go.
  LC_TRY_ASSIGN(std::string url, credential_cloud_address(launcher.endpoints(), kRedeemPath));
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  // The body carries the key, and a followed redirect could send it to an address that was never
  // checked above.
  request.follow_redirects = false;
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = compact_json(nlohmann::json{{"code", key}});
  LC_TRY_ASSIGN(HttpResponse response, launcher.client().perform(request, stop));
  auto redeemed = read_cloud_token_reply<Redeemed>(response, read_redeemed);
  // The raw reply still holds the token, so it is wiped before the result is looked at; after the
  // failure return below it would be too late.
  wipe(response.body);
  if (!redeemed) return fail(std::move(redeemed).error());
  // The entry holds JSON text, so a token abc is stored as "abc" with its quotes.
  const std::string stored = compact_json(nlohmann::json(redeemed->token));
  wipe(redeemed->token);
  LC_TRY(services.vault->set(kCreatorVaultEntry, stored));
  return std::move(redeemed->team);
}

Result<nlohmann::json> fetch_creator_dashboard(const Launcher& launcher, const AccountServices& services,
                                               std::stop_token stop) {
  // Only whether a request can be made at all is decided here; the request
  // core chooses the bearer again by the path.
  LC_TRY_ASSIGN(const std::optional<std::string> token, load_creator_token(*services.vault));
  if (!token) {
    // The accounts are read only when no token is stored, so an unreadable account list does not
    // stop a creator with a token at this step.
    LC_TRY_ASSIGN(const Accounts accounts, load_accounts(launcher.data_dir()));
    if (!accounts.active) return fail(ErrorKind::Cloud, "notCreator");
  }
  return cloud_request_value(launcher, services, "GET", std::string(kDashboardPath), std::nullopt, stop);
}

Result<std::string> creator_page_address(const Endpoints& endpoints) {
  return cloud_address(endpoints, kCreatorPage);
}

}  // namespace launcher_core
