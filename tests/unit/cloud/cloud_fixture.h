#pragma once
// A cloud service and the game services' certificate endpoint on loopback,
// with a launcher pointed at them, an in-memory vault, a settable clock and
// one signed-in account. The session routes check the sign-in for real
// (`CloudSignInService`); every other route is scripted by the test through
// `cloud`.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/accounts/account_services.h"
#include "core/launcher.h"
#include "tests/support/cloud_service.h"
#include "tests/support/fixture_server.h"
#include "tests/support/memory_vault.h"
#include "tests/support/temp_dir.h"

namespace vantorel_test {

inline constexpr const char* kPlayerId = "4c7b0e3a9f2d4b6e8a1c5d7f9b3e2a10";
inline constexpr const char* kPlayerName = "Steve";
inline constexpr const char* kGameToken = "game-token-of-steve";

class CloudFixture {
 public:
  // Every service at the cloud server unless `endpoints` is given; the cloud
  // and the game services always point at this fixture's two servers.
  explicit CloudFixture(std::optional<launcher_core::Endpoints> endpoints = std::nullopt);

  const launcher_core::Launcher& launcher() const { return *launcher_; }
  launcher_core::AccountServices services();
  const std::filesystem::path& data_dir() const { return data_; }

  // Adds the account with a game token that has a day left and makes it active.
  void add_account(const std::string& id, const std::string& name, const std::string& game_token);
  void activate(const std::string& id);

  // Sign-ins the service accepted, and the tokens it issued, in order.
  int accepted_sign_ins() const { return sign_in.accepted_sign_ins(); }
  std::vector<std::string> issued_tokens() const { return sign_in.issued_tokens(); }
  // Why the service refused sign-ins, in order.
  std::vector<std::string> refusals() const { return sign_in.refusals(); }
  // The requests to one path of the cloud server.
  std::vector<LoggedRequest> requests_to(const std::string& path) const;

  FixtureServer cloud;
  FixtureServer games;
  CloudSignInService sign_in{cloud, games};
  // The service's clock, also the accounts' clock; the lifetime of the
  // sessions it issues; how long its sign-in route takes to answer.
  std::atomic<std::uint64_t>& now = sign_in.now;
  std::atomic<std::uint64_t>& session_lifetime = sign_in.session_lifetime;
  std::atomic<int>& sign_in_delay_ms = sign_in.sign_in_delay_ms;
  std::shared_ptr<MemoryVault> vault = std::make_shared<MemoryVault>();

 private:
  TempDir dir_;
  std::filesystem::path data_;
  std::optional<launcher_core::Launcher> launcher_;
};

}  // namespace vantorel_test
