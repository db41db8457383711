/*
 * Checks how cloud_request chooses a bearer, sends the request and turns the reply into a JSON
 * value or an error. The tests script routes on the fixture's servers, send through the test class
 * and read the request log back. Creator paths use the token in the vault if there is one, other
 * paths use the player session, and a bearer the service refuses is forgotten. The log grows with
 * each request, so tests that count or index entries reset it between steps. The final test needs
 * no server and covers the addresses a bearer may be sent to.
 */
#include "core/cloud/cloud_request.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/accounts/vault.h"
#include "core/cloud/cloud_address.h"
#include "tests/unit/cloud/cloud_fixture.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

// GoogleTest builds a new object for each test, so the vault, the cached session and the logs
// start fresh.
class CloudRequestTest : public ::testing::Test {
 protected:
  Result<json::Value> send(const CloudRequest& request) {
    return on_own_thread([&] { return cloud_request(fixture.launcher(), fixture.services(), request); });
  }
  // Looks only at the launcher's cache. It sends nothing, so it can be asked between requests
  // without disturbing the log.
  bool session_cached() { return (**fixture.launcher().cloud_session().lock({})).has_value(); }

  CloudFixture fixture;
};

TEST_F(CloudRequestTest, TheReplyRule) {
  struct Case {
    const char* name;
    Answer answer;
    std::optional<std::pair<ErrorKind, std::string>> error;  // none: success
    bool session_kept;
  };
  // A 4xx reply whose error is a text becomes a Cloud error with that code; extra keys do no harm.
  // Without such a code the status line is reported as a Network error, and so is a 5xx even when
  // it carries a code. Only a 401 with exactly "signIn" drops the session: "signin" does not.
  const std::vector<Case> cases = {
      {"2xx with a document", with_status(201, R"({"ok":true})"), std::nullopt, true},
      {"2xx without a body", with_status(200, ""), std::pair(ErrorKind::Data, std::string()), true},
      {"2xx that is not JSON", with_status(200, "done"), std::pair(ErrorKind::Data, std::string()), true},
      {"a problem", with_status(403, R"({"error":"notAllowed","why":1})"),
       std::pair(ErrorKind::Cloud, std::string("notAllowed")), true},
      {"an unreadable problem", with_status(404, "<html>"),
       std::pair(ErrorKind::Network, std::string("404 Not Found")), true},
      {"a problem whose code is no text", with_status(400, R"({"error":7})"),
       std::pair(ErrorKind::Network, std::string("400 Bad Request")), true},
      {"a server failure with a problem", with_status(503, R"({"error":"quota"})"),
       std::pair(ErrorKind::Network, std::string("503 Service Unavailable")), true},
      {"an unknown status", with_status(599, "{}"),
       std::pair(ErrorKind::Network, std::string("599 <unknown status code>")), true},
      {"signIn in another case", with_status(401, R"({"error":"signin"})"),
       std::pair(ErrorKind::Cloud, std::string("signin")), true},
      {"signIn on the player session", with_status(401, R"({"error":"signIn"})"),
       std::pair(ErrorKind::Cloud, std::string("signIn")), false},
  };
  for (const auto& c : cases) {
    fixture.cloud.reset_log();
    fixture.cloud.on("/api/reports", c.answer);
    // nlohmann::json sorts its keys, so b is given first here but sent after a.
    auto result = send(cloud_json_request("POST", "/api/reports", nlohmann::json{{"b", 1}, {"a", 2}}));
    if (c.error) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().kind(), c.error->first) << c.name;
      // A case without a text is compared by kind alone.
      if (!c.error->second.empty()) {
        EXPECT_EQ(result.error().text(), c.error->second) << c.name;
      }
    } else {
      ASSERT_TRUE(result) << c.name << ": " << result.error().message();
    }
    EXPECT_EQ(session_cached(), c.session_kept) << c.name;
    const auto sent = fixture.requests_to("/api/reports");
    // Exactly one request is expected even for the 503, although the fixture's policy allows two
    // attempts.
    ASSERT_EQ(sent.size(), 1u) << c.name;
    // The newest token is the one in use, because a dropped session makes the next request sign in
    // again.
    EXPECT_EQ(bearer_of(sent[0]), fixture.issued_tokens().back()) << c.name;
    EXPECT_EQ(sent[0].body, R"({"a":2,"b":1})") << c.name;
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json") << c.name;
  }
}

TEST_F(CloudRequestTest, TheCreatorTokenGoesOnlyToTheCreatorsEndpoints) {
  // The vault entry is a JSON string, so the quotes belong to the stored text and not to the
  // token.
  ASSERT_TRUE(fixture.vault->set(kCreatorVaultEntry, R"("creator-token")"));
  fixture.cloud.on("/api/creator", Answer::json("{}"));
  fixture.cloud.on("/api/creator/instances/x", Answer::json("{}"));
  // This path shares the leading characters but is neither /api/creator nor below it. It must get
  // the player's bearer, so a plain prefix comparison would fail.
  fixture.cloud.on("/api/creatorX", Answer::json("{}"));
  ASSERT_TRUE(send(cloud_json_request("GET", "/api/creator")));
  ASSERT_TRUE(send(cloud_json_request("GET", "/api/creator/instances/x")));
  ASSERT_TRUE(send(cloud_json_request("GET", "/api/creatorX")));
  EXPECT_EQ(bearer_of(fixture.requests_to("/api/creator").at(0)), "creator-token");
  EXPECT_EQ(bearer_of(fixture.requests_to("/api/creator/instances/x").at(0)), "creator-token");
  EXPECT_EQ(bearer_of(fixture.requests_to("/api/creatorX").at(0)), fixture.issued_tokens().at(0));
}

TEST_F(CloudRequestTest, ARefusedCreatorTokenIsDeletedAndThePlayerSessionKept) {
  // The route is not scripted, so the request fails, but the sign-in before it succeeds and leaves
  // a session in the cache.
  ASSERT_TRUE(send(cloud_json_request("GET", "/api/creatorX")).error().kind() == ErrorKind::Network);
  ASSERT_TRUE(session_cached());
  ASSERT_TRUE(fixture.vault->set(kCreatorVaultEntry, R"("creator-token")"));
  // The same reply ends the player session when that was the bearer. Here the creator token was
  // refused, so that token is deleted and the code becomes "notCreator".
  fixture.cloud.on("/api/creator", with_status(401, R"({"error":"signIn"})"));
  auto result = send(cloud_json_request("GET", "/api/creator"));
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()), std::pair(ErrorKind::Cloud, std::string("notCreator")));
  EXPECT_FALSE(fixture.vault->entry("creator"));
  EXPECT_TRUE(session_cached());

  // Without the token the same path falls back to the player session.
  fixture.cloud.reset_log();
  fixture.cloud.on("/api/creator", Answer::json("{}"));
  ASSERT_TRUE(send(cloud_json_request("GET", "/api/creator")));
  // The first issued token is still in use, which shows that the session was reused.
  EXPECT_EQ(bearer_of(fixture.requests_to("/api/creator").at(0)), fixture.issued_tokens().at(0));
}

TEST_F(CloudRequestTest, ACreatorEntryThatIsNoJsonStringCountsAsNone) {
  // In turn: bare text that is not JSON, a string with something after it, a number and an array.
  // Each loads successfully as no token, so a damaged entry does not block the player session.
  for (const char* stored : {"creator-token", R"("token" x)", "42", R"(["a"])"}) {
    ASSERT_TRUE(fixture.vault->set(kCreatorVaultEntry, stored));
    auto token = load_creator_token(*fixture.vault);
    ASSERT_TRUE(token) << stored;
    EXPECT_FALSE(*token) << stored;
  }
  // Whitespace around the string is allowed and escapes are decoded, so the token is the three
  // characters a"b.
  ASSERT_TRUE(fixture.vault->set(kCreatorVaultEntry, " \"a\\\"b\" \n"));
  EXPECT_EQ(load_creator_token(*fixture.vault).value(), std::optional<std::string>("a\"b"));
}

TEST_F(CloudRequestTest, AKeyringThatCannotBeReadSendsNothing) {
  // A vault that fails is not a vault without an entry. The error ends the request instead of
  // falling back to the player session, and not even a challenge is sent.
  fixture.vault->fail_get("locked");
  auto result = send(cloud_json_request("GET", "/api/creator"));
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()), std::pair(ErrorKind::Vault, std::string("locked")));
  EXPECT_TRUE(fixture.cloud.requests().empty());
}

TEST_F(CloudRequestTest, NoCloudAddressSendsNothingEvenWithACreatorToken) {
  ASSERT_TRUE(fixture.vault->set(kCreatorVaultEntry, R"("creator-token")"));
  LauncherOptions options;
  // The second launcher shares the data folder and the other endpoints, so the cleared cloud
  // address is the only difference.
  options.endpoints = fixture.launcher().endpoints();
  options.endpoints.cloud.clear();
  auto launcher = Launcher::open(fixture.data_dir(), options).value();
  // One path would use the creator token and the other the player session. Both must stop before
  // any bearer is sought, which is why the game services see no request either.
  for (const char* path : {"/api/creator", "/api/library"}) {
    auto result = on_own_thread(
        [&] { return cloud_request(launcher, fixture.services(), cloud_json_request("GET", path)); });
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().kind(), ErrorKind::CloudNotConfigured) << path;
  }
  EXPECT_TRUE(fixture.cloud.requests().empty());
  EXPECT_TRUE(fixture.games.requests().empty());
}

TEST_F(CloudRequestTest, ARedirectIsNotFollowedWithTheBearer) {
  FixtureServer elsewhere;
  elsewhere.on("/api/library", Answer::json(R"({"instances":[],"removed":[]})"));
  // A client that followed a 307 would repeat the POST with its body. The other server has a valid
  // document ready, so following would show up as success.
  Answer redirect = Answer::status_only(307);
  redirect.headers.emplace_back("Location", elsewhere.url("/api/library"));
  fixture.cloud.on("/api/library", redirect);
  auto result = send(cloud_json_request("POST", "/api/library", nlohmann::json::object()));
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()),
            std::pair(ErrorKind::Network, std::string("307 Temporary Redirect")));
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(CloudRequestTest, AFileNameTravelsFormEncoded) {
  fixture.cloud.on("/api/creator/files/abc", Answer::json("{}"));
  CloudRequest upload;
  upload.method = "PUT";
  upload.path = "/api/creator/files/abc";
  // The length is given because the first byte is zero; without it the text would end there and
  // the body would be empty.
  upload.body = std::string("\x00\x01", 2);
  upload.file_name = "my é.jar";
  ASSERT_TRUE(send(upload));
  const auto sent = fixture.requests_to("/api/creator/files/abc").at(0);
  // The fixture's server decodes escapes in header values; the "+" shows the
  // space went form-encoded.
  EXPECT_EQ(sent.header("X-File-Name"), "my+\xC3\xA9.jar");
  EXPECT_EQ(sent.body, std::string("\x00\x01", 2));
  // Raw bytes must not be labelled as JSON; a missing header passes as well.
  EXPECT_FALSE(sent.header("Content-Type").has_value() && sent.header("Content-Type") == "application/json");
}

TEST_F(CloudRequestTest, HostileValuesReachTheServiceAsOneSegment) {
  struct Case {
    const char* value;
    const char* target;
  };
  // A slash or question mark inside a value is escaped, so it cannot start a new segment or a
  // query. The percent sign is escaped too: "%2f" goes out as "%252f" and decodes once to what was
  // given. Dots are escaped only when they are the whole segment, as in ".."; in "../creator" the
  // escaped slash already makes them part of a longer name.
  const std::vector<Case> cases = {
      {"a/../b", "/api/library/a%2F..%2Fb"},
      {"x?expel=1", "/api/library/x%3Fexpel%3D1"},
      {"%2f", "/api/library/%252f"},
      {"..", "/api/library/%2E%2E"},
      {"../creator", "/api/library/..%2Fcreator"},
  };
  for (const auto& c : cases) {
    fixture.cloud.reset_log();
    const auto path = cloud_path("/api/library", c.value);
    ASSERT_TRUE(path) << c.value;
    (void)send(cloud_json_request("DELETE", *path));
    std::vector<LoggedRequest> sent;
    for (const auto& r : fixture.cloud.requests()) {
      // The log also holds the requests of the sign-in, so the method picks out the one under
      // test.
      if (r.method == "DELETE") sent.push_back(r);
    }
    ASSERT_EQ(sent.size(), 1u) << c.value;
    EXPECT_EQ(sent[0].target, c.target) << c.value;
    EXPECT_EQ(sent[0].query, "") << c.value;
  }
  EXPECT_FALSE(cloud_path("/api/library", ""));
}

TEST(CloudAddress, OnlyTlsOrLoopbackCarriesABearer) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://cloud.example/api", true},
      {"HTTPS://cloud.example", true},
      {"http://127.0.0.1:8080/api", true},
      {"http://localhost/api", true},
      {"http://[::1]:9/api", true},
      {"http://cloud.example/api", false},
      {"http://127.0.0.1.evil.example/", false},
      {"http://127.0.0.1@evil.example/", false},
      {"ftp://127.0.0.1/", false},
      {"cloud.example", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(may_carry_bearer(url), allowed) << url;
}

}  // namespace
