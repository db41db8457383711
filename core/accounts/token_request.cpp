/*
 * Sends one form POST to the token endpoint and sorts the answer by status. A 2xx body goes
 * through read_token_response, a 5xx body is not looked at, and the rest goes through
 * read_token_error to choose the error kind.
 */
#include "core/accounts/token_request.h"

#include "core/accounts/service_reply.h"
#include "core/json/read.h"
#include "core/net/status_text.h"

namespace launcher_core {

namespace {

// Both tokens are required, so a reply with an access token but no refresh token is an error.
Result<TokenResponse> read_token_response(const json::Value& doc) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct TokenResponse"));
  TokenResponse out;
  LC_TRY_ASSIGN(out.access_token, r.required<std::string>("access_token", json::read_string));
  LC_TRY_ASSIGN(out.refresh_token, r.required<std::string>("refresh_token", json::read_string));
  return out;
}

Result<std::string> read_token_error(std::string_view body) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(body));
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct TokenError"));
  return r.required<std::string>("error", json::read_string);
}

}  // namespace

Result<TokenResponse> request_token(const Launcher& launcher, const FormPairs& pairs, std::stop_token stop) {
  HttpRequest request;
  request.method = "POST";
  request.url = launcher.endpoints().microsoft_login + std::string(kTokenPath);
  request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  request.body = form_encode_pairs(pairs);
  LC_TRY_ASSIGN(const HttpResponse response, launcher.client().perform(request, stop));
  if (response.status >= 200 && response.status <= 299) {
    return read_token_reply<TokenResponse>(response.body, read_token_response);
  }
  // Tested before the body is read, so a 503 is Network even if its body says "invalid_grant",
  // while a 400 with that body is SessionExpired.
  if (response.status >= 500 && response.status <= 599)
    return fail(ErrorKind::Network, status_text(response.status));
  auto error = read_token_error(response.body);
  if (!error) return fail(ErrorKind::Login, status_text(response.status));
  if (*error == "invalid_grant") return fail(ErrorKind::SessionExpired);
  return fail(ErrorKind::Login, std::move(*error));
}

}  // namespace launcher_core
