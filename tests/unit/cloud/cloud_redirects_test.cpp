// Requests of the cloud that send no bearer still carry what another host
// must not see or answer: the signed sign-in, the creator key, the player
// name whose id the creator admits. A redirect is their answer, never
// followed.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/cloud/cloud_sign_in.h"
#include "core/cloud/creator_account.h"
#include "core/cloud/player_lookup.h"
#include "tests/unit/cloud/cloud_fixture.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

// Answers every request as the real services would, so that a followed
// redirect would succeed.
void answer_like_the_services(FixtureServer& server) {
  server.handle_below("/", [](const LoggedRequest& request) {
    if (request.path == "/api/session/challenge") return Answer::json(R"({"challenge":"elsewhere"})");
    if (request.path == "/api/session") return Answer::json(R"({"token":"elsewhere","expires":4102444800})");
    if (request.path == "/api/creator/redeem")
      return Answer::json(R"({"team":"Elsewhere","token":"elsewhere"})");
    return Answer::json(R"({"id":"0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f","name":"Alex"})");
  });
}

// The path is the route that answers with the redirect, and send runs the whole operation that
// reaches it. The last field is what the error text carries in front of the status.
struct RedirectedRequest {
  const char* name;
  std::string path;
  std::function<Status(CloudFixture&)> send;
  std::string text_before_status;
};

TEST(CloudRedirects, NoRequestOfTheCloudFollowsARedirect) {
  // The token is dropped, as only success or the error matters here.
  const auto session = [](CloudFixture& f) -> Status {
    LC_TRY(on_own_thread([&] { return cloud_session_token(f.launcher(), f.services()); }));
    return {};
  };
  // The first two entries run the same operation and differ in where it meets the redirect. For
  // "sign-in" the challenge is answered normally and only the second step is redirected.
  const std::vector<RedirectedRequest> requests = {
      {"challenge", "/api/session/challenge", session, ""},
      {"sign-in", "/api/session", session, ""},
      {"redeem", "/api/creator/redeem",
       [](CloudFixture& f) -> Status {
         LC_TRY(on_own_thread(
             [&] { return redeem_creator_key(f.launcher(), f.services(), "ABCD1234EFGH5678"); }));
         return {};
       },
       ""},
      {"player look-up", "/users/profiles/minecraft/Alex",
       [](CloudFixture& f) -> Status {
         LC_TRY(on_own_thread([&] { return look_up_player(f.launcher(), "Alex"); }));
         return {};
       },
       "Mojang: "},
  };
  // 307 and 308 make a client that follows them repeat the method and body, while 302 often turns
  // a POST into a GET. Both behaviours must be ruled out.
  const std::vector<std::pair<int, std::string>> statuses = {
      {302, "302 Found"}, {307, "307 Temporary Redirect"}, {308, "308 Permanent Redirect"}};
  for (const auto& request : requests) {
    for (const auto& [status, status_text] : statuses) {
      SCOPED_TRACE(std::string(request.name) + " " + status_text);
      // A new fixture for each pair starts with no session cached, so the sign-in really happens
      // each time.
      CloudFixture fixture;
      FixtureServer elsewhere;
      answer_like_the_services(elsewhere);
      Answer redirect = Answer::status_only(status);
      // The target has the same path on the other server, where a valid answer waits.
      redirect.headers.emplace_back("Location", elsewhere.url(request.path));
      fixture.cloud.on(request.path, redirect);

      auto result = request.send(fixture);
      ASSERT_FALSE(result);
      // The redirect's own status is reported as a network error, for example "302 Found" for the
      // challenge.
      EXPECT_EQ(kind_and_text(result.error()),
                std::pair(ErrorKind::Network, request.text_before_status + status_text));
      // The other server must not even be contacted, and nothing may be kept: neither a cached
      // player session nor a creator token in the vault.
      EXPECT_TRUE(elsewhere.requests().empty());
      EXPECT_FALSE((**fixture.launcher().cloud_session().lock({})).has_value());
      EXPECT_FALSE(fixture.vault->entry("creator"));
    }
  }
}

}  // namespace
