#pragma once
// A cloud service and the game services' certificate endpoint on loopback,
// with a launcher pointed at them, an in-memory vault, a settable clock and
// one signed-in account. The session routes check the sign-in for real: the
// challenge must be one the service handed out and not yet used, and the
// signature must verify with the public key of the certificate served.
// Every other route is scripted by the test through `cloud`.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/accounts/account_services.h"
#include "core/launcher.h"
#include "tests/support/fixture_server.h"
#include "tests/support/memory_vault.h"
#include "tests/support/temp_dir.h"

namespace vantorel_test {

inline constexpr const char* kPlayerId = "4c7b0e3a9f2d4b6e8a1c5d7f9b3e2a10";
inline constexpr const char* kPlayerName = "Steve";
inline constexpr const char* kGameToken = "game-token-of-steve";
inline constexpr const char* kKeyExpiresAt = "2030-01-01T00:00:00.250Z";
inline constexpr std::int64_t kKeyExpiresMillis = 1'893'456'000'250;
inline constexpr const char* kKeySignature = "c2lnbmF0dXJlIG9mIHRoZSBrZXk=";

// The test's own RSA key pair as PEM texts (PKCS#8 private key, SPKI public
// key), made once per test program.
struct TestKeyPair {
  std::string private_pem;
  std::string public_pem;
};
const TestKeyPair& test_key_pair();

// Whether the Base64 RSASSA-PKCS1-v1_5 / SHA-256 signature of the message
// verifies with the key, given as the Base64 body of its SPKI PEM.
bool signature_verifies(const std::string& key_base64, const std::string& message,
                        const std::string& signature_base64);

// The bearer token of a logged request, without "Bearer ".
std::optional<std::string> bearer_of(const LoggedRequest& request);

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
  int accepted_sign_ins() const;
  std::vector<std::string> issued_tokens() const;
  // Why the service refused sign-ins, in order.
  std::vector<std::string> refusals() const;
  // The requests to one path of the cloud server.
  std::vector<LoggedRequest> requests_to(const std::string& path) const;

  // Lifetime of the sessions the service issues, from `now`.
  std::atomic<std::uint64_t> session_lifetime{3600};
  std::atomic<std::uint64_t> now{1'700'000'000};
  // How long the sign-in route takes to answer, so that callers overlap.
  std::atomic<int> sign_in_delay_ms{0};

  FixtureServer cloud;
  FixtureServer games;
  std::shared_ptr<MemoryVault> vault = std::make_shared<MemoryVault>();

 private:
  Answer answer_challenge();
  Answer answer_session(const LoggedRequest& request);
  Answer answer_certificate(const LoggedRequest& request);

  TempDir dir_;
  std::filesystem::path data_;
  std::optional<launcher_core::Launcher> launcher_;
  mutable std::mutex mutex_;
  std::set<std::string> open_challenges_;
  std::set<std::string> game_tokens_;
  std::vector<std::string> issued_;
  std::vector<std::string> refusals_;
  int next_challenge_ = 0;
};

// A JSON answer with the status, as the service gives its error replies.
Answer with_status(int status, std::string body);

// A RemoteInstance as the service writes it, with the given pictures.
std::string remote_instance_json(const std::string& id, const std::string& title,
                                 const std::string& status = "available",
                                 const std::string& images_json = "{}", const std::string& look_json = "");

}  // namespace vantorel_test
