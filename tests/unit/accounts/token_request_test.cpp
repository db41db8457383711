/*
 * Tests the token request alone against the fixture server: the form it posts and the error kind
 * it makes of each answer. Every test or table row has its own fixture, so routes and request logs
 * do not mix. Error texts are also searched for token values, because a reply that cannot be used
 * may still hold one.
 */
#include "core/accounts/token_request.h"

#include <gtest/gtest.h>

#include "tests/unit/accounts/services_fixture.h"

using namespace launcher_core;
using vantorel_test::Answer;
using vantorel_test::json_with_status;
using vantorel_test::ServicesFixture;

TEST(TokenRequest, PostsThePairsAsAForm) {
  ServicesFixture f;
  auto tokens =
      request_token(f.launcher(), {{"client_id", "c"}, {"scope", std::string(kSignInScope)}, {"x", "a&b=c"}});
  ASSERT_TRUE(tokens.has_value()) << tokens.error().message();
  EXPECT_TRUE(vantorel_test::same_token(tokens->access_token, "ms-access"));
  EXPECT_TRUE(vantorel_test::same_token(tokens->refresh_token, "ms-refresh-new"));
  const auto requests = f.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // The & and = inside the last value are escaped, or the server would read a further pair b=c.
  EXPECT_EQ(requests[0].body, "client_id=c&scope=XboxLive.signin+offline_access&x=a%26b%3Dc");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(TokenRequest, AnswersByStatusAndBody) {
  struct Case {
    Answer answer;
    ErrorKind kind;
    std::string message;
  };
  // A 5xx is a network error whatever its body says. Otherwise the error field decides:
  // invalid_grant means an expired session, another name becomes the message, and without one the
  // status line is used. A 200 lacking a field is a data error, and column 20 is the end of that
  // 20-character body.
  const Case cases[] = {
      {json_with_status(503, ""), ErrorKind::Network, "503 Service Unavailable"},
      {json_with_status(500, R"({"error":"server_error"})"), ErrorKind::Network, "500 Internal Server Error"},
      {json_with_status(400, R"({"error":"invalid_grant","error_description":"expired"})"),
       ErrorKind::SessionExpired, "the session expired"},
      {json_with_status(400, R"({"error":"invalid_client"})"), ErrorKind::Login, "invalid_client"},
      {json_with_status(400, "<html>"), ErrorKind::Login, "400 Bad Request"},
      {json_with_status(302, R"({"nothing":1})"), ErrorKind::Login, "302 Found"},
      {json_with_status(200, R"({"access_token":"a"})"), ErrorKind::Data,
       "missing field `refresh_token` at line 1 column 20"},
      {json_with_status(200, R"({"access_token":"secret-access","refresh_token":5})"), ErrorKind::Data, ""},
  };
  for (const auto& c : cases) {
    ServicesFixture f;
    f.server.on(vantorel_test::kTokenPath, c.answer);
    auto tokens = request_token(f.launcher(), {{"grant_type", "refresh_token"}});
    ASSERT_FALSE(tokens.has_value()) << c.message;
    EXPECT_EQ(tokens.error().kind(), c.kind) << c.message;
    // An empty message in the table leaves the exact text open, so only the search for the secret
    // applies.
    if (!c.message.empty()) {
      EXPECT_EQ(tokens.error().message(), c.message);
    }
    EXPECT_EQ(tokens.error().message().find("secret"), std::string::npos);
  }
}

TEST(TokenRequest, ACutReplyIsNetworkAndNotRetried) {
  ServicesFixture f;
  Answer cut = Answer::json(R"({"access_token":"secret-access","refresh_token":"secret-refresh"})");
  // The server breaks off after 20 bytes, before the JSON is complete.
  cut.drop_after = 20;
  f.server.on(vantorel_test::kTokenPath, cut);
  auto tokens = request_token(f.launcher(), {{"grant_type", "refresh_token"}});
  ASSERT_FALSE(tokens.has_value());
  EXPECT_EQ(tokens.error().kind(), ErrorKind::Network);
  EXPECT_EQ(tokens.error().message().find("secret"), std::string::npos);
  // The server may have acted on a request whose reply was lost, and a single-use code or token
  // cannot be sent twice.
  EXPECT_EQ(f.server.count(vantorel_test::kTokenPath), 1u);
}
