/*
 * Sets up a launcher whose cloud and game services are two local servers, and gives it a signed-in
 * account. The constructor fills the endpoint table, opens the launcher and then calls
 * add_account. That writes the account list, the vault secret and the service's list of accepted
 * game tokens, which must agree for a sign-in to succeed. activate only changes which stored
 * account is active.
 */
#include "tests/unit/cloud/cloud_fixture.h"

#include <nlohmann/json.hpp>

#include "core/accounts/account_store.h"
#include "core/accounts/vault.h"
#include "tests/unit/accounts/services_fixture.h"

namespace vantorel_test {

CloudFixture::CloudFixture(std::optional<launcher_core::Endpoints> endpoints) : data_(dir_ / "data") {
  launcher_core::Endpoints table = endpoints ? *endpoints : launcher_core::Endpoints::all_at(cloud.base());
  table.cloud = cloud.base();
  table.game_services = games.base();
  launcher_core::LauncherOptions options;
  options.endpoints = std::move(table);
  // One quick retry, so failing routes do not slow the tests.
  options.policy.attempts = 2;
  options.policy.first_retry_wait = std::chrono::milliseconds(1);
  options.policy.connect_timeout = std::chrono::seconds(5);
  options.policy.read_timeout = std::chrono::seconds(10);
  launcher_.emplace(launcher_core::Launcher::open(data_, options).value());

  add_account(kPlayerId, kPlayerName, kGameToken);
}

launcher_core::AccountServices CloudFixture::services() {
  // The clock captures this, so the result must not outlive the fixture.
  return {vault, kTestClientId, [this] { return now.load(); }};
}

void CloudFixture::add_account(const std::string& id, const std::string& name,
                               const std::string& game_token) {
  auto accounts = launcher_core::load_accounts(data_).value();
  launcher_core::upsert_account(accounts.list, {id, name, std::nullopt});
  accounts.active = id;
  // A failed ASSERT leaves only this function; the caller carries on.
  ASSERT_TRUE(launcher_core::save_accounts(data_, accounts));
  ASSERT_TRUE(launcher_core::store_secret(*vault, id, {"refresh", game_token, now.load() + 86400}));
  sign_in.accept_game_token(game_token);
}

void CloudFixture::activate(const std::string& id) {
  auto accounts = launcher_core::load_accounts(data_).value();
  accounts.active = id;
  ASSERT_TRUE(launcher_core::save_accounts(data_, accounts));
}

std::vector<LoggedRequest> CloudFixture::requests_to(const std::string& path) const {
  std::vector<LoggedRequest> out;
  for (auto& r : cloud.requests()) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

}  // namespace vantorel_test
