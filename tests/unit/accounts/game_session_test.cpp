/*
 * Tests how the stored account and secret become a game session, with a test server in place of
 * the sign-in services and a clock the test controls. A game token with more than ten minutes left
 * is used without any request; otherwise the refresh token is exchanged, and the Xbox chain and
 * the profile request follow. The new refresh token is stored early, while the game token and the
 * account's new name wait until the profile is known to match. The last tests run a second refresh
 * or a removal in the middle of a refresh.
 */
#include "core/accounts/game_session.h"

#include <gtest/gtest.h>

#include <future>

#include "core/accounts/account_actions.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/accounts/services_fixture.h"

using namespace launcher_core;
using vantorel_test::Answer;
using vantorel_test::kProfileId;
using vantorel_test::same_token;

namespace {

// The active account is second in the list, so the tests can see that an update hits the right
// entry and keeps the order. The stored tokens differ from those the server gives, which shows
// where a session's token came from.
class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(save_accounts(f_.data_dir(), stored_accounts_));
    store(f_.now + 3600);
  }
  // Replaces the secret from SetUp. The expiry is given relative to the fixture's clock, so the
  // tests do not depend on real time.
  void store(std::uint64_t expires) {
    ASSERT_TRUE(store_secret(*f_.vault, kProfileId, Secret{"stored-refresh", "stored-game", expires}));
  }
  // A missing entry becomes an empty text, which read_secret does not accept.
  Secret secret() const { return read_secret(f_.vault->entry(kProfileId).value_or("")).value(); }
  std::string file() const { return vantorel_test::read_text(f_.data_dir() / "accounts.json"); }
  Result<GameSession> session() { return active_session(f_.launcher(), f_.services()); }

  vantorel_test::ServicesFixture f_;
  const Accounts stored_accounts_{kProfileId,
                                  {{"first", "First", std::nullopt}, {kProfileId, "OldName", std::nullopt}}};
};

}  // namespace

TEST_F(Session, ATokenWithMoreThanTenMinutesLeftIsUsedAsStored) {
  // 601 seconds is the smallest whole number above the limit of 600. The old name in the answer
  // and the empty request log show that the profile was not asked for either.
  store(f_.now + 601);
  auto s = session();
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ(s->name, "OldName");
  EXPECT_EQ(s->id, kProfileId);
  EXPECT_TRUE(same_token(s->access_token, "stored-game"));
  EXPECT_EQ(s->client_id, vantorel_test::kTestClientId);
  EXPECT_TRUE(f_.server.requests().empty());
}

TEST_F(Session, ATokenWithTenMinutesLeftIsRefreshed) {
  // Exactly 600 seconds already counts as too little, so the limit itself falls on the refresh
  // side.
  store(f_.now + 600);
  auto s = session();
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_TRUE(same_token(s->access_token, "game-token"));
  EXPECT_EQ(s->name, "Steve");

  const auto form = f_.token_form();
  const std::vector<std::pair<std::string, std::string>> expected_form = {
      {"client_id", vantorel_test::kTestClientId},
      {"grant_type", "refresh_token"},
      {"refresh_token", "stored-refresh"},
      {"scope", "XboxLive.signin offline_access"}};
  // Comparing inside EXPECT_TRUE keeps the tokens out of the test output, where EXPECT_EQ would
  // print both lists. The order of the fields counts as well.
  EXPECT_TRUE(form == expected_form) << "the refresh request's form differs";

  const Secret stored = secret();
  EXPECT_TRUE(same_token(stored.refresh, "ms-refresh-new"));
  EXPECT_TRUE(same_token(stored.minecraft, "game-token"));
  // The expiry comes from the game login's lifetime of 86400 seconds, not from the 3600 in the
  // answer that carries the refresh token.
  EXPECT_EQ(stored.expires, f_.now + 86400);
  // The new name and skin in place; the order and the active account stay.
  const Accounts expected{kProfileId,
                          {{"first", "First", std::nullopt},
                           {kProfileId, "Steve", "https://textures.minecraft.net/texture/abc"}}};
  EXPECT_EQ(load_accounts(f_.data_dir()).value(), expected);
}

TEST_F(Session, TheRotatedRefreshTokenSurvivesAFailureOfTheXboxChain) {
  store(f_.now + 10);
  // The chain breaks after the token exchange, when the stored refresh token has already been
  // replaced. Losing the new one here could force the user to sign in again.
  f_.server.on(vantorel_test::kXstsPath, Answer::status_only(500));
  const std::string before = file();
  auto s = session();
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message(), "XSTS: 500 Internal Server Error");
  const Secret stored = secret();
  EXPECT_TRUE(same_token(stored.refresh, "ms-refresh-new"));
  EXPECT_TRUE(same_token(stored.minecraft, "stored-game"));
  // The game token and its expiry stay as they were, so with only 10 seconds left the next call
  // tries the refresh again.
  EXPECT_EQ(stored.expires, f_.now + 10);
  EXPECT_EQ(file(), before);
}

TEST_F(Session, TokensOfAnotherProfileAreSessionExpiredAndChangeNoAccount) {
  store(f_.now);
  // The profile's id is not that of the account being refreshed. Storing the result would put
  // another player's name and game token under this account.
  f_.answer_profile({{"id", "someone-else"}, {"name", "Other"}});
  const std::string before = file();
  auto s = session();
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().kind(), ErrorKind::SessionExpired);
  EXPECT_EQ(file(), before);
  EXPECT_TRUE(same_token(secret().minecraft, "stored-game"));
}

// Each case breaks one thing and expects its own error kind with no request sent. SetUp leaves a
// token with an hour to run, so the client id is checked even when no refresh is due.
TEST_F(Session, FailuresBeforeAnyRequest) {
  struct Case {
    const char* name;
    std::function<void(vantorel_test::ServicesFixture&)> arrange;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"no entry", [](vantorel_test::ServicesFixture& t) { ASSERT_TRUE(t.vault->remove(kProfileId)); },
       ErrorKind::SessionExpired},
      {"unreadable secret",
       [](vantorel_test::ServicesFixture& t) { ASSERT_TRUE(t.vault->set(kProfileId, R"({"refresh":"r"})")); },
       ErrorKind::SessionExpired},
      {"keyring failure",
       [](vantorel_test::ServicesFixture& t) { t.vault->fail_get("the collection is locked"); },
       ErrorKind::Vault},
      {"active not listed",
       [](vantorel_test::ServicesFixture& t) {
         // An account with a good secret is listed, but the active id points elsewhere; the
         // session must not fall back to the listed one.
         ASSERT_TRUE(save_accounts(t.data_dir(), Accounts{"ghost", {{kProfileId, "S", {}}}}));
       },
       ErrorKind::NoAccount},
      {"nothing active",
       [](vantorel_test::ServicesFixture& t) { ASSERT_TRUE(save_accounts(t.data_dir(), Accounts{})); },
       ErrorKind::NoAccount},
      {"client id not configured", [](vantorel_test::ServicesFixture& t) { t.client_id = "not-a-uuid"; },
       ErrorKind::LoginNotConfigured},
      {"broken file",
       [](vantorel_test::ServicesFixture& t) {
         vantorel_test::write_text(t.data_dir() / "accounts.json", "[]");
       },
       ErrorKind::Data},
  };
  for (const auto& c : cases) {
    // Earlier cases damage the vault, the file or the client id. A new vault also drops the
    // failure set by fail_get, and SetUp writes the accounts and the secret again.
    f_.vault = std::make_shared<vantorel_test::MemoryVault>();
    SetUp();
    f_.client_id = vantorel_test::kTestClientId;
    c.arrange(f_);
    auto s = session();
    ASSERT_FALSE(s.has_value()) << c.name;
    EXPECT_EQ(s.error().kind(), c.kind) << c.name;
    EXPECT_TRUE(f_.server.requests().empty()) << c.name;
  }
}

TEST_F(Session, ARefusedRefreshTokenIsSessionExpired) {
  store(f_.now);
  f_.server.on(vantorel_test::kTokenPath,
               vantorel_test::json_with_status(400, R"({"error":"invalid_grant"})"));
  auto s = session();
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().kind(), ErrorKind::SessionExpired);
  // The refused token is left in the vault; the failure deletes nothing.
  EXPECT_TRUE(same_token(secret().refresh, "stored-refresh"));
}

TEST_F(Session, TwoRefreshesOfOneAccountDoNotOverlap) {
  store(f_.now);
  Answer slow = Answer::json(R"({"access_token":"ms-access","refresh_token":"ms-refresh-new"})");
  // The delay holds the first refresh open long enough for the second call to arrive while it
  // runs. Without it the calls could simply follow one another and prove nothing.
  slow.delay = std::chrono::milliseconds(100);
  f_.server.on(vantorel_test::kTokenPath, slow);
  auto first = std::async(std::launch::async, [&] { return session(); });
  auto second = std::async(std::launch::async, [&] { return session(); });
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_TRUE(same_token(a->access_token, "game-token"));
  EXPECT_TRUE(same_token(b->access_token, "game-token"));
  // The second waited and used what the first stored, so the spent refresh
  // token was never sent twice.
  EXPECT_EQ(f_.server.count(vantorel_test::kTokenPath), 1u);
}

TEST_F(Session, AnAccountRemovedDuringItsRefreshIsNotAddedBack) {
  store(f_.now);
  // The handler runs while the session waits for the profile, so the account leaves the file after
  // the refresh began and before its result is saved.
  f_.server.handle(vantorel_test::kProfilePath, [&](const vantorel_test::LoggedRequest&) {
    EXPECT_TRUE(save_accounts(f_.data_dir(), Accounts{"first", {{"first", "First", std::nullopt}}}));
    return Answer::json(vantorel_test::kProfileJson);
  });
  // The caller still gets its session; only the saving is left out.
  ASSERT_TRUE(session().has_value());
  EXPECT_EQ(load_accounts(f_.data_dir()).value(), (Accounts{"first", {{"first", "First", std::nullopt}}}));
  // Nor does it get its new game token stored.
  EXPECT_TRUE(same_token(secret().minecraft, "stored-game"));
}

TEST_F(Session, ARemovalDuringARefreshWaitsForItAndLeavesNoSecret) {
  store(f_.now);
  // Declared outside the handler because the destructor of a future from std::async waits for its
  // task. Inside, the handler would wait for the removal, the removal for the refresh, and the
  // refresh for the handler's answer.
  std::future<Result<Accounts>> removal;
  f_.server.handle(vantorel_test::kProfilePath, [&](const vantorel_test::LoggedRequest&) {
    // The user removes the account while the refresh is half done. The
    // grace only gives a removal that does not wait the time to finish.
    removal =
        std::async(std::launch::async, [&] { return remove_account(f_.data_dir(), *f_.vault, kProfileId); });
    removal.wait_for(std::chrono::milliseconds(500));
    return Answer::json(vantorel_test::kProfileJson);
  });
  ASSERT_TRUE(session().has_value());
  // The removal can finish only once the refresh has ended. Running last, it deletes the secret
  // that the refresh has just written.
  auto removed = removal.get();
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_FALSE(f_.vault->entry(kProfileId).has_value()) << "the refresh wrote the secret back";
  EXPECT_EQ(load_accounts(f_.data_dir()).value(), (Accounts{"first", {{"first", "First", std::nullopt}}}));
}
