#pragma once
// Pieces of the cloud service on loopback, shared by the unit tests and the
// end-to-end tests of the real program: its sign-in routes with the game
// services' certificate endpoint, checked as the real services check a
// sign-in (the challenge must be one the service handed out and not yet used,
// the player's game token one the game services know, and the signature must
// verify with the public key of the certificate served), and its records.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixture_server.h"

namespace vantorel_test {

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

// A JSON answer with the status, as the service gives its error replies.
Answer with_status(int status, std::string body);

// A RemoteInstance as the service writes it, of the fake game version, with
// the given pictures.
std::string remote_instance_json(const std::string& id, const std::string& title,
                                 const std::string& status = "available",
                                 const std::string& images_json = "{}", const std::string& look_json = "");

class CloudSignInService {
 public:
  // Serves the challenge and session routes on `cloud` and the certificate
  // route on `games`; both servers must outlive this.
  CloudSignInService(FixtureServer& cloud, FixtureServer& games);

  // A game token the game services accept for the certificate.
  void accept_game_token(const std::string& token);

  // Sign-ins the service accepted, and the tokens it issued, in order.
  int accepted_sign_ins() const;
  std::vector<std::string> issued_tokens() const;
  // Why the service refused sign-ins, in order.
  std::vector<std::string> refusals() const;

  // Lifetime of the sessions the service issues, from `now`.
  std::atomic<std::uint64_t> session_lifetime{3600};
  std::atomic<std::uint64_t> now{1'700'000'000};
  // How long the sign-in route takes to answer, so that callers overlap.
  std::atomic<int> sign_in_delay_ms{0};

 private:
  Answer answer_challenge();
  Answer answer_session(const LoggedRequest& request);
  Answer answer_certificate(const LoggedRequest& request);

  mutable std::mutex mutex_;
  std::set<std::string> open_challenges_;
  std::set<std::string> game_tokens_;
  std::vector<std::string> issued_;
  std::vector<std::string> refusals_;
  int next_challenge_ = 0;
};

}  // namespace vantorel_test
