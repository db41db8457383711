/*
 * Signs the player in to the cloud and hands out the session token that requests carry. A sign-in
 * takes a challenge from the cloud, fetches the player's certificate from the game services, signs
 * the challenge with its private key and posts the result in return for a token with an expiry.
 * Each step needs what the one before it produced, and a failure in one ends the sign-in.
 * cloud_session_token puts the launcher's cache in front of this and holds the cache lock while a
 * sign-in runs.
 */
#include "core/cloud/cloud_sign_in.h"

#include "core/accounts/service_reply.h"
#include "core/cloud/cloud_address.h"
#include "core/cloud/cloud_reply.h"
#include "core/cloud/key_expiry.h"
#include "core/cloud/player_key.h"
#include "core/fs/files.h"
#include "core/json/read.h"
#include "core/net/status_text.h"

namespace launcher_core {

namespace {

using json::ObjectReader;
// Typed as a FieldReader so that required can deduce std::string from it; readers passed as plain
// functions need the type spelled out.
const json::FieldReader<std::string> kText = json::read_string;

constexpr std::string_view kCertificatesPath = "/player/certificates";

// Holds a certificate's texts and wipes them when it goes, whatever the way out.
struct WipedCertificate {
  Certificate value;
  ~WipedCertificate() {
    wipe(value.key_pair.private_key);
    wipe(value.key_pair.public_key);
  }
};

// Without a json_body, as for the challenge, the POST has neither a body nor a Content-Type.
Result<HttpResponse> post_to_cloud(const Launcher& launcher, std::string_view path,
                                   std::optional<std::string> json_body, std::stop_token stop) {
  LC_TRY_ASSIGN(std::string url, cloud_address(launcher.endpoints(), path));
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  // The signed body and the session in the answer stay with the cloud's own
  // host: a redirect is the answer, never followed.
  request.follow_redirects = false;
  if (json_body) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = std::move(json_body);
  }
  return launcher.client().perform(request, stop);
}

// Fills out only on success. The wrapper belongs to the caller, so its destructor wipes the keys
// even when a later step of the sign-in fails.
Status fetch_certificate(const Launcher& launcher, const GameSession& session, WipedCertificate& out,
                         std::stop_token stop) {
  HttpRequest request;
  request.method = "POST";
  request.url = launcher.endpoints().game_services + std::string(kCertificatesPath);
  if (!may_carry_bearer(request.url)) {
    return fail(ErrorKind::Network, "the game services address does not use https");
  }
  request.follow_redirects = false;
  request.headers.push_back({"Authorization", "Bearer " + session.access_token});
  LC_TRY_ASSIGN(HttpResponse response, launcher.client().perform(request, stop));
  // The bearer here is the game session's access token, so these two statuses are reported as an
  // expired session, while other failures count as the network.
  if (response.status == 401 || response.status == 403) return fail(ErrorKind::SessionExpired);
  if (response.status < 200 || response.status > 299) {
    return fail(ErrorKind::Network, "Mojang: " + status_text(response.status));
  }
  auto read = read_token_reply<Certificate>(response.body, read_certificate);
  // Wiped before the result is looked at, so that the key text in the body goes on the failure
  // path too.
  wipe(response.body);
  if (!read) return fail(std::move(read).error());
  out.value = std::move(*read);
  return {};
}

}  // namespace

Result<Challenge> read_challenge(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Challenge"));
  Challenge c;
  LC_TRY_ASSIGN(c.challenge, r.required("challenge", kText));
  return c;
}

Result<KeyPair> read_key_pair(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct KeyPair"));
  KeyPair k;
  LC_TRY_ASSIGN(k.private_key, r.required("privateKey", kText));
  LC_TRY_ASSIGN(k.public_key, r.required("publicKey", kText));
  return k;
}

Result<Certificate> read_certificate(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Certificate"));
  Certificate c;
  LC_TRY_ASSIGN(c.key_pair, r.required<KeyPair>("keyPair", read_key_pair));
  LC_TRY_ASSIGN(c.public_key_signature, r.required("publicKeySignatureV2", kText));
  LC_TRY_ASSIGN(c.expires_at, r.required("expiresAt", kText));
  return c;
}

Result<SignedIn> read_signed_in(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct SignedIn"));
  SignedIn s;
  LC_TRY_ASSIGN(s.token, r.required("token", kText));
  LC_TRY_ASSIGN(s.expires, r.required<std::uint64_t>("expires", json::read_u64));
  return s;
}

// The text that gets signed: for the challenge "abc" it is the fixed word, one space and abc.
// sign_in_body sends the bare abc beside the signature, so the prefix is part of the signed bytes
// only.
std::string challenge_message(std::string_view challenge) {
  return "Vantorel " + std::string(challenge);
}

Result<nlohmann::json> sign_in_body(const Challenge& challenge, const Certificate& certificate,
                                    const std::string& signature, const GameSession& session) {
  // The certificate keeps its expiry as text, but the body carries a number of milliseconds. Text
  // that does not parse ends the sign-in before the signed request is posted.
  LC_TRY_ASSIGN(const std::int64_t key_expires, parse_expiry_millis(certificate.expires_at));
  return nlohmann::json{{"challenge", challenge.challenge},
                        {"key", pem_body(certificate.key_pair.public_key)},
                        {"keyExpires", key_expires},
                        {"keySignature", certificate.public_key_signature},
                        {"name", session.name},
                        {"signature", signature},
                        {"uuid", session.id}};
}

Result<CloudSession> cloud_sign_in(const Launcher& launcher, const GameSession& session,
                                   std::stop_token stop) {
  LC_TRY_ASSIGN(const HttpResponse challenge_reply,
                post_to_cloud(launcher, "/api/session/challenge", std::nullopt, stop));
  LC_TRY_ASSIGN(const Challenge challenge, read_cloud_reply<Challenge>(challenge_reply, read_challenge));

  WipedCertificate certificate;
  LC_TRY(fetch_certificate(launcher, session, certificate, stop));
  LC_TRY_ASSIGN(const std::string signature, sign_challenge(certificate.value.key_pair.private_key,
                                                            challenge_message(challenge.challenge)));
  // The signature exists and sign_in_body reads only the public key, so this copy is wiped before
  // the next network call and does not wait for the destructor.
  wipe(certificate.value.key_pair.private_key);
  LC_TRY_ASSIGN(const nlohmann::json body, sign_in_body(challenge, certificate.value, signature, session));

  LC_TRY_ASSIGN(const HttpResponse signed_reply,
                post_to_cloud(launcher, "/api/session", compact_json(body), stop));
  // This body holds the new token, hence the reader that keeps the reply's text out of its errors.
  LC_TRY_ASSIGN(SignedIn signed_in, read_cloud_token_reply<SignedIn>(signed_reply, read_signed_in));
  return CloudSession{session.id, std::move(signed_in.token), signed_in.expires};
}

Result<std::string> cloud_session_token(const Launcher& launcher, const AccountServices& services,
                                        std::stop_token stop) {
  // Asked before active_session, so an unconfigured cloud costs no account work.
  if (launcher.endpoints().cloud.empty()) return fail(ErrorKind::CloudNotConfigured);
  LC_TRY_ASSIGN(const GameSession session, active_session(launcher, services, stop));
  // Held until the function returns, sign-in included: callers that arrive meanwhile wait here and
  // can then use the session just stored. The account session is fetched before the lock is taken.
  LC_TRY_ASSIGN(auto cache, launcher.cloud_session().lock(stop));
  std::optional<CloudSession>& cached = *cache;
  // The comparison is strict: at clock 1000, a session that expires at exactly 1000 plus the
  // margin is replaced, and one that expires a unit later is reused.
  if (cached && cached->account == session.id && cached->expires > services.clock() + kCloudSessionMargin) {
    return cached->token;
  }
  // A failed sign-in returns here and leaves the cache as it was.
  LC_TRY_ASSIGN(CloudSession fresh, cloud_sign_in(launcher, session, stop));
  cached = std::move(fresh);
  return cached->token;
}

}  // namespace launcher_core
