/*
 * Builds a launcher whose service endpoints all lead to one test server, and gives that server a
 * successful answer for each step of a sign-in. A test changes only the step it cares about, since
 * a later answer for a path takes the place of the earlier one. Afterwards the helpers read the
 * server's request log to show what was sent.
 */
#include "tests/unit/accounts/services_fixture.h"

#include <gtest/gtest.h>

#include "core/net/form_encoding.h"

namespace vantorel_test {

using nlohmann::json;

ServicesFixture::ServicesFixture() {
  launcher_core::NetPolicy policy;
  // Short limits, so a request that gets no answer fails the test within seconds instead of
  // hanging it.
  policy.connect_timeout = std::chrono::seconds(5);
  policy.read_timeout = std::chrono::seconds(10);
  launcher_.emplace(
      launcher_core::Launcher::open(dir_.path(), {launcher_core::Endpoints::all_at(server.base()), policy})
          .value());
  answer_tokens("ms-access", "ms-refresh-new");
  server.on(kUserPath, Answer::json(R"({"IssueInstant":"x","Token":"xbl-user-token",)"
                                    R"("DisplayClaims":{"xui":[{"uhs":"userhash"}]}})"));
  // The user hashes differ between this answer and the one before, and this one lists two, so a
  // test can tell which of them was passed on.
  server.on(kXstsPath, Answer::json(R"({"Token":"xsts-token","DisplayClaims":{"xui":[{"uhs":"xstshash"},)"
                                    R"({"uhs":"second"}]}})"));
  answer_game_token("game-token", 86400);
  server.on(kProfilePath, Answer::json(kProfileJson));
}

// Built from the current vault and client id, so a test may replace either between two sessions.
// The clock reads `now` at each call through `this`, so the fixture must outlive the result.
launcher_core::AccountServices ServicesFixture::services() {
  return {vault, client_id, [this] { return now.load(); }};
}

void ServicesFixture::answer_tokens(const std::string& access, const std::string& refresh) {
  server.on(kTokenPath, Answer::json(json{
                            {"token_type", "bearer"},
                            {"access_token", access},
                            {"refresh_token", refresh},
                            {"expires_in",
                             3600}}.dump()));
}

void ServicesFixture::answer_profile(const json& profile) {
  server.on(kProfilePath, Answer::json(profile.dump()));
}

void ServicesFixture::answer_game_token(const std::string& token, std::uint64_t lifetime) {
  server.on(kGameLoginPath,
            Answer::json(json{{"username", "u"}, {"access_token", token}, {"expires_in", lifetime}}.dump()));
}

// Keeps the order of the log, so index 0 is the first request to that path.
std::vector<std::string> ServicesFixture::bodies(const std::string& path) const {
  std::vector<std::string> out;
  for (const auto& r : server.requests()) {
    if (r.path == path) out.push_back(r.body);
  }
  return out;
}

// Splits the n-th token request, counted from zero, into decoded pairs in the order sent; with too
// few requests the list is empty. Decoding comes after the split, so an encoded separator stays in
// its value: "a=1&b=x%26y" gives a with 1 and b with "x&y".
std::vector<std::pair<std::string, std::string>> ServicesFixture::token_form(std::size_t n) const {
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto all = bodies(kTokenPath);
  if (n >= all.size()) return pairs;
  // A view into `all`, which therefore has to stay alive and unchanged until the loop ends.
  std::string_view rest = all[n];
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    const auto eq = piece.find('=');
    pairs.emplace_back(launcher_core::form_decode(piece.substr(0, eq)),
                       launcher_core::form_decode(piece.substr(eq + 1)));
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
  }
  return pairs;
}

Answer json_with_status(int status, std::string body) {
  Answer a = Answer::json(std::move(body));
  a.status = status;
  return a;
}

::testing::AssertionResult same_token(const std::string& actual, const std::string& expected) {
  // Reports only the lengths on a mismatch, so no token ends up in the test output.
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the token differs (" << actual.size() << " characters, expected " << expected.size() << ")";
}

}  // namespace vantorel_test
