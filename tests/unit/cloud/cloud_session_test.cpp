#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "core/cloud/cloud_request.h"
#include "core/cloud/cloud_sign_in.h"
#include "tests/unit/cloud/cloud_fixture.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

class CloudSessionTest : public ::testing::Test {
 protected:
  Result<std::string> token() {
    return on_own_thread([&] { return cloud_session_token(fixture.launcher(), fixture.services()); });
  }
  std::size_t challenges() const { return fixture.requests_to("/api/session/challenge").size(); }

  CloudFixture fixture;
};

TEST_F(CloudSessionTest, SignsInWithTheSignedChallengeAndReusesTheSession) {
  auto first = token();
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(fixture.refusals(), std::vector<std::string>{});
  ASSERT_EQ(fixture.issued_tokens(), std::vector<std::string>{*first});

  const auto certificates = fixture.games.requests();
  ASSERT_EQ(certificates.size(), 1u);
  EXPECT_EQ(certificates[0].method, "POST");
  EXPECT_EQ(bearer_of(certificates[0]), std::string(kGameToken));
  const auto sign_in = fixture.requests_to("/api/session");
  ASSERT_EQ(sign_in.size(), 1u);
  // Keys in ascending byte order, compact.
  const auto body = nlohmann::ordered_json::parse(sign_in[0].body);
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"challenge", "key", "keyExpires", "keySignature", "name",
                                            "signature", "uuid"}));
  EXPECT_EQ(body["uuid"], kPlayerId);
  EXPECT_EQ(body["name"], kPlayerName);
  EXPECT_EQ(sign_in[0].body.find(' '), std::string::npos);
  EXPECT_EQ(sign_in[0].body.find("PRIVATE"), std::string::npos);

  auto second = token();
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(challenges(), 1u);
}

TEST_F(CloudSessionTest, ParallelCallersShareOneSignIn) {
  fixture.sign_in_delay_ms = 150;
  constexpr int kCallers = 8;
  std::vector<Result<std::string>> results(kCallers, fail(ErrorKind::Data));
  std::vector<std::thread> threads;
  for (int i = 0; i < kCallers; ++i) {
    threads.emplace_back(
        [&, i] { results[i] = cloud_session_token(fixture.launcher(), fixture.services()); });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, results[0].value());
  }
  EXPECT_EQ(challenges(), 1u);
  EXPECT_EQ(fixture.accepted_sign_ins(), 1);
}

TEST_F(CloudSessionTest, ASessionIsReusedOnlyWithMoreThanSixtySecondsLeft) {
  const std::uint64_t start = fixture.now;
  ASSERT_TRUE(token());
  // The session expires at start + 3600.
  fixture.now = start + 3600 - 61;
  ASSERT_TRUE(token());
  EXPECT_EQ(fixture.accepted_sign_ins(), 1) << "61 s left: reused";
  fixture.now = start + 3600 - 60;
  auto renewed = token();
  ASSERT_TRUE(renewed);
  EXPECT_EQ(fixture.accepted_sign_ins(), 2) << "60 s left: signed in again";
  EXPECT_EQ(*renewed, fixture.issued_tokens().back());
}

TEST_F(CloudSessionTest, AnotherActiveAccountSignsInAfresh) {
  ASSERT_TRUE(token());
  fixture.add_account("0123456789abcdef0123456789abcdef", "Alex", "game-token-of-alex");
  auto other = token();
  ASSERT_TRUE(other);
  EXPECT_EQ(fixture.accepted_sign_ins(), 2);
  EXPECT_TRUE(other->ends_with("0123456789abcdef0123456789abcdef"));
}

TEST_F(CloudSessionTest, ARefusedSessionIsForgottenAndTheNextRequestSignsInAgain) {
  Answer refused = Answer::json(R"({"error":"signIn"})");
  refused.status = 401;
  fixture.cloud.script("/api/library", {refused, Answer::json(R"({"instances":[],"removed":[]})")});
  const auto request =
      cloud_json_request("POST", "/api/library", nlohmann::json{{"known", nlohmann::json::array()}});
  auto failed = on_own_thread([&] { return cloud_request(fixture.launcher(), fixture.services(), request); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(kind_and_text(failed.error()), std::pair(ErrorKind::Cloud, std::string("signIn")));
  auto again = on_own_thread([&] { return cloud_request(fixture.launcher(), fixture.services(), request); });
  ASSERT_TRUE(again) << again.error().message();

  const auto tokens = fixture.issued_tokens();
  ASSERT_EQ(tokens.size(), 2u);
  const auto library = fixture.requests_to("/api/library");
  ASSERT_EQ(library.size(), 2u);
  EXPECT_EQ(bearer_of(library[0]), tokens[0]);
  EXPECT_EQ(bearer_of(library[1]), tokens[1]);
}

TEST_F(CloudSessionTest, CertificateRefusalsEndTheSignInBeforeTheSession) {
  struct Case {
    int status;
    std::pair<ErrorKind, std::string> error;
  };
  const std::vector<Case> cases = {
      {401, {ErrorKind::SessionExpired, ""}},
      {403, {ErrorKind::SessionExpired, ""}},
      {429, {ErrorKind::Network, "Mojang: 429 Too Many Requests"}},
      {500, {ErrorKind::Network, "Mojang: 500 Internal Server Error"}},
  };
  for (const auto& c : cases) {
    fixture.games.on("/player/certificates", Answer::status_only(c.status));
    auto result = token();
    ASSERT_FALSE(result) << c.status;
    EXPECT_EQ(kind_and_text(result.error()), c.error) << c.status;
  }
  EXPECT_TRUE(fixture.requests_to("/api/session").empty());
  EXPECT_FALSE((**fixture.launcher().cloud_session().lock({})).has_value());
}

TEST_F(CloudSessionTest, AnUnreadableExpiryStopsBeforeAnythingIsSent) {
  const auto& pair = test_key_pair();
  fixture.games.on("/player/certificates",
                   Answer::json(nlohmann::json{
                       {"keyPair", {{"privateKey", pair.private_pem}, {"publicKey", pair.public_pem}}},
                       {"publicKeySignatureV2", kKeySignature},
                       {"expiresAt", "2030-01-01T00:00:00+00:00"}}
                                    .dump()));
  auto result = token();
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()),
            std::pair(ErrorKind::Data, std::string("date: 2030-01-01T00:00:00+00:00")));
  EXPECT_EQ(challenges(), 1u);
  EXPECT_TRUE(fixture.requests_to("/api/session").empty());
}

TEST_F(CloudSessionTest, AnUnreadableCertificateNeverQuotesTheKey) {
  fixture.games.on("/player/certificates",
                   Answer::json(R"({"keyPair":"-----BEGIN PRIVATE KEY----- secret","expiresAt":"x"})"));
  auto result = token();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Data);
  EXPECT_EQ(result.error().text().find("secret"), std::string::npos) << result.error().text();
}

TEST_F(CloudSessionTest, NoCloudAddressAnswersBeforeAnyAccountWork) {
  Endpoints endpoints = fixture.launcher().endpoints();
  endpoints.cloud.clear();
  LauncherOptions options;
  options.endpoints = endpoints;
  TempDir empty;  // no account at all
  auto launcher = Launcher::open(empty.path(), options).value();
  auto result = on_own_thread([&] { return cloud_session_token(launcher, fixture.services()); });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::CloudNotConfigured);
  EXPECT_TRUE(fixture.cloud.requests().empty());
  EXPECT_TRUE(fixture.games.requests().empty());
}

TEST_F(CloudSessionTest, WithoutAnAccountNothingIsSent) {
  fixture.activate("nobody");
  auto result = token();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::NoAccount);
  EXPECT_TRUE(fixture.cloud.requests().empty());
}

}  // namespace
