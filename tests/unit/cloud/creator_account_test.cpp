#include "core/cloud/creator_account.h"

#include <gtest/gtest.h>

#include "core/accounts/account_store.h"
#include "core/accounts/vault.h"
#include "tests/unit/cloud/cloud_fixture.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

class CreatorAccountTest : public ::testing::Test {
 protected:
  Result<std::string> redeem(const std::string& key) {
    return on_own_thread([&] { return redeem_creator_key(fixture.launcher(), fixture.services(), key); });
  }
  Result<nlohmann::json> dashboard() {
    return on_own_thread([&] { return fetch_creator_dashboard(fixture.launcher(), fixture.services()); });
  }
  void deactivate() {
    Accounts accounts = load_accounts(fixture.data_dir()).value();
    accounts.active.reset();
    ASSERT_TRUE(save_accounts(fixture.data_dir(), accounts));
  }

  CloudFixture fixture;
};

TEST_F(CreatorAccountTest, ARedeemedKeyLeavesItsTokenInTheKeyringAndBecomesTheBearer) {
  fixture.cloud.on("/api/creator/redeem", Answer::json(R"({"team":"Blocky","token":"tok\"en"})"));
  auto team = redeem("ABCD1234EFGH5678");
  ASSERT_TRUE(team) << team.error().message();
  EXPECT_EQ(*team, "Blocky");
  EXPECT_EQ(fixture.vault->entry("creator"), std::optional<std::string>(R"("tok\"en")"));

  const auto sent = fixture.requests_to("/api/creator/redeem");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, R"({"code":"ABCD1234EFGH5678"})");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(sent[0].header("Authorization"));
  // Redeeming needs no player session.
  EXPECT_EQ(fixture.accepted_sign_ins(), 0);

  fixture.cloud.on("/api/creator", Answer::json(R"({"team":"Blocky","instances":[]})"));
  auto overview = dashboard();
  ASSERT_TRUE(overview) << overview.error().message();
  EXPECT_EQ(overview->dump(), R"({"instances":[],"team":"Blocky"})");
  EXPECT_EQ(bearer_of(fixture.requests_to("/api/creator").at(0)), "tok\"en");
}

TEST_F(CreatorAccountTest, ARefusedRedeemLeavesTheKeyringAsItWas) {
  struct Case {
    const char* name;
    Answer answer;
    ErrorKind kind;
    std::string text;  // empty: not compared
  };
  const std::vector<Case> cases = {
      {"an unknown key", with_status(400, R"({"error":"badCode"})"), ErrorKind::Cloud, "badCode"},
      {"a server failure", with_status(503, R"({"error":"badCode"})"), ErrorKind::Network,
       "503 Service Unavailable"},
      {"signIn is only a code here", with_status(401, R"({"error":"signIn"})"), ErrorKind::Cloud, "signIn"},
      {"an answer without a token", Answer::json(R"({"team":"Blocky"})"), ErrorKind::Data, ""},
      {"an answer that is no JSON", Answer::json("ok"), ErrorKind::Data, ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(fixture.vault->set(kCreatorVaultEntry, R"("earlier")"));
    fixture.cloud.on("/api/creator/redeem", c.answer);
    auto team = redeem("ABCD1234EFGH5678");
    ASSERT_FALSE(team) << c.name;
    EXPECT_EQ(team.error().kind(), c.kind) << c.name;
    if (!c.text.empty()) {
      EXPECT_EQ(team.error().text(), c.text) << c.name;
    }
    EXPECT_EQ(fixture.vault->entry("creator"), std::optional<std::string>(R"("earlier")")) << c.name;
  }
}

TEST_F(CreatorAccountTest, TheKeyGoesOnlyWhereABearerMayGo) {
  fixture.cloud.on("/api/creator/redeem", Answer::json(R"({"team":"Blocky","token":"t"})"));
  // A request made with a stopped token is never started by the client, so
  // an address that is not refused before sending answers Cancelled and is
  // still never contacted.
  std::stop_source stopped;
  stopped.request_stop();
  struct Case {
    std::string cloud;
    std::stop_token stop;
  };
  const std::vector<Case> cases = {
      // A name the client resolves to the loopback host itself, which the rule
      // does not count as loopback: a key sent there would reach the fixture.
      {"http://cloud.localhost:" + std::to_string(fixture.cloud.port()), {}},
      {"http://example.invalid", stopped.get_token()},
      {"http://10.20.30.40:8080", stopped.get_token()},
      {"HTTP://cloud.example", stopped.get_token()},
  };
  for (const auto& c : cases) {
    LauncherOptions options;
    options.endpoints = fixture.launcher().endpoints();
    options.endpoints.cloud = c.cloud;
    TempDir data;
    const Launcher elsewhere = Launcher::open(data.path(), options).value();
    auto team = on_own_thread(
        [&] { return redeem_creator_key(elsewhere, fixture.services(), "ABCD1234EFGH5678", c.stop); });
    ASSERT_FALSE(team) << c.cloud;
    EXPECT_EQ(kind_and_text(team.error()),
              std::pair(ErrorKind::Network, std::string("the cloud address does not use https")))
        << c.cloud;
  }
  EXPECT_TRUE(fixture.cloud.requests().empty());
  EXPECT_FALSE(fixture.vault->entry("creator"));
}

TEST_F(CreatorAccountTest, AKeyringThatRefusesTheTokenIsTheAnswer) {
  fixture.cloud.on("/api/creator/redeem", Answer::json(R"({"team":"Blocky","token":"t"})"));
  fixture.vault->fail_set("locked");
  auto team = redeem("ABCD1234EFGH5678");
  ASSERT_FALSE(team);
  EXPECT_EQ(kind_and_text(team.error()), std::pair(ErrorKind::Vault, std::string("locked")));
  EXPECT_FALSE(fixture.vault->entry("creator"));
}

TEST_F(CreatorAccountTest, TheCreatorPageLiesUnderTheCloudAddress) {
  Endpoints endpoints = fixture.launcher().endpoints();
  endpoints.cloud.clear();
  EXPECT_EQ(creator_page_address(endpoints).error().kind(), ErrorKind::CloudNotConfigured);
  EXPECT_EQ(creator_page_address(fixture.launcher().endpoints()).value(), fixture.cloud.url("/creadores"));
}

TEST_F(CreatorAccountTest, ARefusedCreatorTokenIsDeletedAndAnswersNotCreator) {
  ASSERT_TRUE(fixture.vault->set(kCreatorVaultEntry, R"("creator-token")"));
  fixture.cloud.on("/api/creator", with_status(401, R"({"error":"signIn"})"));
  auto overview = dashboard();
  ASSERT_FALSE(overview);
  EXPECT_EQ(kind_and_text(overview.error()), std::pair(ErrorKind::Cloud, std::string("notCreator")));
  EXPECT_FALSE(fixture.vault->entry("creator"));
  ASSERT_EQ(fixture.requests_to("/api/creator").size(), 1u);
  EXPECT_EQ(bearer_of(fixture.requests_to("/api/creator").at(0)), "creator-token");
}

TEST_F(CreatorAccountTest, WithoutATokenTheDashboardNeedsAnActiveAccount) {
  fixture.cloud.on("/api/creator", Answer::json(R"({"team":"Blocky"})"));
  ASSERT_TRUE(dashboard());
  EXPECT_EQ(bearer_of(fixture.requests_to("/api/creator").at(0)), fixture.issued_tokens().at(0));

  deactivate();
  fixture.cloud.reset_log();
  auto overview = dashboard();
  ASSERT_FALSE(overview);
  EXPECT_EQ(kind_and_text(overview.error()), std::pair(ErrorKind::Cloud, std::string("notCreator")));
  EXPECT_TRUE(fixture.cloud.requests().empty());
}

}  // namespace
