/*
 * Plays the server side of the cloud sign-in for tests, on two fixture servers. A client gets its
 * key pair from the games server with an accepted game token, takes a challenge from the cloud
 * server, signs it and posts it to the session route, which checks each part and issues a token.
 * Challenges, tokens and refusals are shared between the handlers and the test's own queries, and
 * are guarded by one mutex. The free functions supply the key pair, check signatures and build
 * answers and JSON.
 */
#include "tests/support/cloud_service.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/cloud/player_key.h"
#include "core/text/base64.h"

namespace vantorel_test {

namespace {

using nlohmann::json;

std::string bio_text(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // The memory still belongs to the BIO, so the text must be copied out before BIO_free.
  return std::string(data, static_cast<std::size_t>(n));
}

TestKeyPair make_key_pair() {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  if (key == nullptr) throw std::runtime_error("no RSA key");
  BIO* priv = BIO_new(BIO_s_mem());
  BIO* pub = BIO_new(BIO_s_mem());
  // No cipher and no passphrase, so the private key is written as plain PEM that the client can
  // read without a password.
  PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
  PEM_write_bio_PUBKEY(pub, key);
  TestKeyPair pair{bio_text(priv), bio_text(pub)};
  BIO_free(priv);
  BIO_free(pub);
  EVP_PKEY_free(key);
  return pair;
}

}  // namespace

bool signature_verifies(const std::string& key_base64, const std::string& message,
                        const std::string& signature_base64) {
  const auto der = launcher_core::base64_decode_canonical(key_base64);
  const auto signature = launcher_core::base64_decode_canonical(signature_base64);
  if (!der || !signature) return false;
  // d2i_PUBKEY moves the pointer it is given past the bytes it read, so it gets a separate cursor.
  const auto* cursor = reinterpret_cast<const unsigned char*>(der->data());
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der->size()));
  if (key == nullptr) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Set by EVP_DigestVerifyInit and owned by ctx, so it is not freed separately.
  EVP_PKEY_CTX* key_ctx = nullptr;
  // Only 1 means success. OpenSSL may also return negative values for errors, which a plain truth
  // test would accept. The chain stops at the first failure, so key_ctx is not used unless the
  // init succeeded.
  bool ok =
      EVP_DigestVerifyInit(ctx, &key_ctx, EVP_sha256(), nullptr, key) == 1 &&
      EVP_PKEY_CTX_set_rsa_padding(key_ctx, RSA_PKCS1_PADDING) == 1 &&
      EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

const TestKeyPair& test_key_pair() {
  // Generated on first use and then shared, so the certificate handed out and the key expected at
  // sign-in are the same pair. Initialisation of a local static is thread-safe, so handlers may
  // race to it.
  static const TestKeyPair pair = make_key_pair();
  return pair;
}

std::optional<std::string> bearer_of(const LoggedRequest& request) {
  const auto header = request.header("Authorization");
  // The scheme must match exactly, with its space. "Bearer abc" gives "abc", and "Bearer " alone
  // gives an empty token, not none.
  if (!header || !header->starts_with("Bearer ")) return std::nullopt;
  return header->substr(7);
}

Answer with_status(int status, std::string body) {
  Answer a = Answer::json(std::move(body));
  a.status = status;
  return a;
}

std::string remote_instance_json(const std::string& id, const std::string& title, const std::string& status,
                                 const std::string& images_json, const std::string& look_json) {
  // look_json holds members without braces or a final comma. With "a":1 the theme becomes
  // {"a":1,"images":...}, and when empty it leaves no stray comma. The arguments are inserted
  // unescaped, so they must already be valid inside JSON.
  const std::string look = look_json.empty() ? "" : look_json + ",";
  return R"({"id":")" + id + R"(","title":")" + title +
         R"(","creator":"Alex","minecraft":"1.0-test","loader":"vanilla","visibility":"public","status":")" +
         status + R"(","content":7,"starts":null,"ends":null,"theme":{)" + look + R"("images":)" +
         images_json + "}}";
}

// The handlers keep a pointer to this object, so it must stay alive and in place for as long as
// either server can call them.
CloudSignInService::CloudSignInService(FixtureServer& cloud, FixtureServer& games) {
  cloud.handle("/api/session/challenge", [this](const LoggedRequest&) { return answer_challenge(); });
  cloud.handle("/api/session", [this](const LoggedRequest& r) { return answer_session(r); });
  games.handle("/player/certificates", [this](const LoggedRequest& r) { return answer_certificate(r); });
}

void CloudSignInService::accept_game_token(const std::string& token) {
  std::lock_guard lock(mutex_);
  game_tokens_.insert(token);
}

int CloudSignInService::accepted_sign_ins() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(issued_.size());
}

std::vector<std::string> CloudSignInService::issued_tokens() const {
  std::lock_guard lock(mutex_);
  return issued_;
}

std::vector<std::string> CloudSignInService::refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
}

Answer CloudSignInService::answer_challenge() {
  std::lock_guard lock(mutex_);
  // The counter is raised before use, so the first text is "challenge-1" and none repeats within
  // one service.
  const std::string challenge = "challenge-" + std::to_string(++next_challenge_);
  open_challenges_.insert(challenge);
  return Answer::json(json{{"challenge", challenge}}.dump());
}

Answer CloudSignInService::answer_certificate(const LoggedRequest& request) {
  const auto bearer = bearer_of(request);
  {
    // The lock covers only the token lookup. The first call of test_key_pair generates an RSA key,
    // and other handlers need not wait for that.
    std::lock_guard lock(mutex_);
    if (!bearer || !game_tokens_.contains(*bearer)) return Answer::status_only(401);
  }
  const TestKeyPair& pair = test_key_pair();
  return Answer::json(json{{"keyPair", {{"privateKey", pair.private_pem}, {"publicKey", pair.public_pem}}},
                           {"publicKeySignatureV2", kKeySignature},
                           {"expiresAt", kKeyExpiresAt},
                           {"refreshedAfter", "2029-12-31T00:00:00Z"}}
                          .dump());
}

Answer CloudSignInService::answer_session(const LoggedRequest& request) {
  // Held to the end, so checking a challenge, spending it and recording the token are one step for
  // parallel sign-ins. The refuse lambda relies on this lock when it adds to refusals_.
  std::lock_guard lock(mutex_);
  auto refuse = [this](const std::string& why) {
    // Clients see the same 403 whichever check failed. The actual reason is kept for the test to
    // read through refusals().
    refusals_.push_back(why);
    return with_status(403, json{{"error", "badChallenge"}}.dump());
  };
  if (request.header("Authorization")) return refuse("a bearer on the sign-in");
  if (request.header("Content-Type") != "application/json") return refuse("not JSON");
  // With exceptions turned off, bad JSON gives a discarded value, which is not an object and is
  // refused on the next line.
  const json body = json::parse(request.body, nullptr, false);
  if (!body.is_object()) return refuse("unreadable body");
  const std::string challenge = body.value("challenge", "");
  // Each challenge is good for one sign-in only.
  if (open_challenges_.erase(challenge) == 0) return refuse("unknown or used challenge");
  if (body.value("key", "") != launcher_core::pem_body(test_key_pair().public_pem))
    return refuse("other key");
  if (body.value("keyExpires", std::int64_t{0}) != kKeyExpiresMillis) return refuse("key expiry");
  if (body.value("keySignature", "") != kKeySignature) return refuse("key signature");
  const std::string uuid = body.value("uuid", "");
  if (uuid.empty() || body.value("name", "").empty()) return refuse("no player");
  // The signed message is the prefix, a space and the challenge, such as "Vantorel challenge-1".
  // The key was compared with the test pair above, so a signature by another key fails here.
  if (!signature_verifies(body.value("key", ""), "Vantorel " + challenge, body.value("signature", ""))) {
    return refuse("bad signature");
  }
  // Numbered from the tokens issued so far: the first sign-in gets "session-1-" and the uuid.
  // Refused attempts do not raise the number.
  const std::string token = "session-" + std::to_string(issued_.size() + 1) + "-" + uuid;
  issued_.push_back(token);
  Answer answer =
      Answer::json(json{{"token", token}, {"expires", now.load() + session_lifetime.load()}}.dump());
  // The delay is only noted in the answer here. The token already counts as issued, so
  // accepted_sign_ins can include a sign-in whose client is still waiting.
  answer.delay = std::chrono::milliseconds(sign_in_delay_ms.load());
  return answer;
}

}  // namespace vantorel_test
