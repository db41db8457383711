/*
 * Sends one authorised request to the cloud and turns the answer into JSON or an error.
 * cloud_request checks the address, picks a bearer, sends once and has judge_cloud_reply sort the
 * answer; cloud_request_value goes through it as well. Two stores outlive a request: the creator
 * token in the vault and the player session cached in the launcher. When the service refuses a
 * bearer, the store it came from is cleared, and the caller still gets an error.
 */
#include "core/cloud/cloud_request.h"

#include "core/accounts/vault.h"
#include "core/cloud/cloud_address.h"
#include "core/cloud/cloud_reply.h"
#include "core/cloud/cloud_sign_in.h"
#include "core/fs/files.h"
#include "core/net/form_encoding.h"

namespace launcher_core {

namespace {

// Matched against the error's text, which for the Cloud kind is the service's code just as
// judge_cloud_reply took it from the reply.
constexpr std::string_view kRefusedBearer = "signIn";

// The flag records where the token came from, because forget_refused_bearer has to clear that same
// source.
struct Bearer {
  std::string token;
  bool creator = false;
};

Result<Bearer> choose_bearer(const Launcher& launcher, const AccountServices& services, std::string_view path,
                             std::stop_token stop) {
  if (is_creator_path(path)) {
    // A creator path with no stored token falls through to the player session, but a vault failure
    // ends the request here.
    LC_TRY_ASSIGN(std::optional<std::string> creator, load_creator_token(*services.vault));
    if (creator) return Bearer{std::move(*creator), true};
  }
  LC_TRY_ASSIGN(std::string player, cloud_session_token(launcher, services, stop));
  return Bearer{std::move(player), false};
}

// The service refused the bearer: a creator token is dropped for good, a
// player session is emptied so that the next request signs in afresh.
LauncherError forget_refused_bearer(const Launcher& launcher, const AccountServices& services,
                                    const Bearer& bearer, LauncherError refusal) {
  if (bearer.creator) {
    // If the entry cannot be removed, the vault's error replaces the refusal, since the refused
    // token may still be stored and be chosen again.
    auto removed = services.vault->remove(kCreatorVaultEntry);
    if (!removed) return std::move(removed).error();
    return LauncherError(ErrorKind::Cloud, "notCreator");
  }
  // Waits for a sign-in in progress; without a stop token the wait is not cut short.
  if (auto cache = launcher.cloud_session().lock({})) (**cache).reset();
  return refusal;
}

}  // namespace

CloudRequest cloud_json_request(std::string method, std::string path,
                                const std::optional<nlohmann::json>& value) {
  CloudRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  if (value) {
    request.body = compact_json(*value);
    request.json_body = true;
  }
  return request;
}

Result<json::Value> cloud_request(const Launcher& launcher, const AccountServices& services,
                                  const CloudRequest& request, std::stop_token stop) {
  // The address comes first, so one that may not carry a credential fails before the vault is read
  // or a sign-in starts.
  LC_TRY_ASSIGN(const std::string url, credential_cloud_address(launcher.endpoints(), request.path));
  LC_TRY_ASSIGN(const Bearer bearer, choose_bearer(launcher, services, request.path, stop));

  HttpRequest http;
  http.method = request.method;
  http.url = url;
  // A redirect comes back as a plain 3xx answer, which judge_cloud_reply turns into an error, so
  // the bearer is not carried on to another address.
  http.follow_redirects = false;
  http.headers.push_back({"Authorization", "Bearer " + bearer.token});
  if (request.json_body) http.headers.push_back({"Content-Type", "application/json"});
  if (request.file_name) http.headers.push_back({"X-File-Name", form_encode(*request.file_name)});
  http.body = request.body;
  http.file_body = request.file_body;

  LC_TRY_ASSIGN(const HttpResponse response, launcher.client().perform(http, stop));
  auto judged = judge_cloud_reply(response);
  if (!judged && judged.error().kind() == ErrorKind::Cloud && judged.error().text() == kRefusedBearer) {
    return fail(forget_refused_bearer(launcher, services, bearer, std::move(judged).error()));
  }
  return judged;
}

Result<nlohmann::json> cloud_request_value(const Launcher& launcher, const AccountServices& services,
                                           std::string method, std::string path,
                                           const std::optional<nlohmann::json>& value, std::stop_token stop) {
  LC_TRY_ASSIGN(
      const json::Value reply,
      cloud_request(launcher, services, cloud_json_request(std::move(method), std::move(path), value), stop));
  return reply.to_json();
}

Result<std::optional<std::string>> load_creator_token(Vault& vault) {
  LC_TRY_ASSIGN(const std::optional<std::string> stored, vault.get(kCreatorVaultEntry));
  if (!stored) return std::optional<std::string>{};
  // The entry is JSON, so its quotes matter: "abc" stored with them yields abc, while a bare abc
  // does not parse and counts as no token.
  auto value = json::parse(*stored);
  if (!value || !value->is_string()) return std::optional<std::string>{};
  return std::optional<std::string>(value->text);
}

}  // namespace launcher_core
