/*
 * Runs the chain from Microsoft tokens to a game account against the fixture server: user token,
 * XSTS token, game token, then profile. Each answer feeds a later request, so the tests look at
 * the bodies sent as well as at refusals and replies of the wrong shape. The result pairs the
 * account with a secret whose expiry follows the fixture's clock. Table rows that replace a route
 * start from a new fixture, so the other routes keep their working answers.
 */
#include "core/accounts/xbox_login.h"

#include <gtest/gtest.h>

#include "tests/unit/accounts/services_fixture.h"

using namespace launcher_core;
using nlohmann::json;
using vantorel_test::Answer;
using vantorel_test::ServicesFixture;

namespace {

// The refresh token differs from the one the fixture's token endpoint hands out, so a test can
// tell that the chain passes on the token it was given.
const TokenResponse kMicrosoftTokens{"ms-access", "ms-refresh"};

// The clock comes from the fixture, which lets tests compute the expiry exactly from f.now.
Result<XboxLogin> login(ServicesFixture& f) {
  return xbox_login(f.launcher(), kMicrosoftTokens, f.services().clock);
}

Answer with_status(int status, std::string body = {}) {
  return vantorel_test::json_with_status(status, std::move(body));
}

}  // namespace

TEST(XboxLogin, SendsEachStepItsBodyAndReturnsTheAccountAndSecret) {
  ServicesFixture f;
  auto result = login(f);
  ASSERT_TRUE(result.has_value()) << result.error().message();

  // Bodies are compared as text, so key order matters. The Microsoft access token goes out with d=
  // in front of it.
  EXPECT_EQ(f.bodies(vantorel_test::kUserPath),
            std::vector<std::string>{
                R"({"Properties":{"AuthMethod":"RPS","RpsTicket":"d=ms-access",)"
                R"("SiteName":"user.auth.xboxlive.com"},"RelyingParty":"http://auth.xboxlive.com",)"
                R"("TokenType":"JWT"})"});
  EXPECT_EQ(
      f.bodies(vantorel_test::kXstsPath),
      std::vector<std::string>{R"({"Properties":{"SandboxId":"RETAIL","UserTokens":["xbl-user-token"]},)"
                               R"("RelyingParty":"rp://api.minecraftservices.com/","TokenType":"JWT"})"});
  // The identity token joins the user hash and the XSTS token with a semicolon, so both have to be
  // taken from the earlier answers.
  EXPECT_EQ(f.bodies(vantorel_test::kGameLoginPath),
            std::vector<std::string>{R"({"identityToken":"XBL3.0 x=xstshash;xsts-token"})"});
  // The profile read is the only request here that is not a POST, and it identifies the account by
  // the game token alone.
  for (const auto& r : f.server.requests()) {
    if (r.method == "POST") {
      EXPECT_EQ(r.header("Accept"), "application/json") << r.path;
      EXPECT_EQ(r.header("Content-Type"), "application/json") << r.path;
    } else {
      EXPECT_EQ(r.path, vantorel_test::kProfilePath);
      EXPECT_EQ(r.header("Authorization"), "Bearer game-token");
    }
  }

  EXPECT_EQ(result->account,
            (Account{vantorel_test::kProfileId, "Steve", "https://textures.minecraft.net/texture/abc"}));
  EXPECT_TRUE(vantorel_test::same_token(result->secret.refresh, "ms-refresh"));
  EXPECT_TRUE(vantorel_test::same_token(result->secret.minecraft, "game-token"));
  EXPECT_EQ(result->secret.expires, f.now + 86400);
}

TEST(XboxLogin, RefusalsOfEachStep) {
  struct Case {
    const char* path;
    Answer answer;
    ErrorKind kind;
    std::string message;
  };
  // A refusal in the form XSTS uses, with the reason as a number. The codes lie above
  // 2,147,483,647, the largest signed 32-bit value, hence the 64-bit parameter.
  auto xerr = [](std::uint64_t code) {
    return with_status(401, json{{"Identity", "0"}, {"XErr", code}, {"Message", ""}}.dump());
  };
  // A 429 or 5xx counts as a network error and other refusals as a failed login, unless a step
  // gives the status a meaning of its own, such as 403 at the game login or 404 at the profile.
  // XErr counts only as a number: as a string it is ignored, and an unmapped number is shown in
  // the message. An empty xui list holds no user hash, so that login fails despite its status 200.
  const Case cases[] = {
      {vantorel_test::kUserPath, with_status(401), ErrorKind::Login, "Xbox Live: 401 Unauthorized"},
      {vantorel_test::kUserPath, with_status(429), ErrorKind::Network, "Xbox Live: 429 Too Many Requests"},
      {vantorel_test::kUserPath, with_status(599), ErrorKind::Network,
       "Xbox Live: 599 <unknown status code>"},
      {vantorel_test::kXstsPath, xerr(2148916233), ErrorKind::NoXboxProfile,
       "the account has no Xbox profile"},
      {vantorel_test::kXstsPath, xerr(2148916235), ErrorKind::XboxRegion,
       "Xbox Live is not available in this region"},
      {vantorel_test::kXstsPath, xerr(2148916236), ErrorKind::ChildAccount,
       "the account belongs to a minor without a family"},
      {vantorel_test::kXstsPath, xerr(2148916237), ErrorKind::ChildAccount,
       "the account belongs to a minor without a family"},
      {vantorel_test::kXstsPath, xerr(2148916238), ErrorKind::ChildAccount,
       "the account belongs to a minor without a family"},
      {vantorel_test::kXstsPath, xerr(2148916234), ErrorKind::Login, "XSTS 2148916234"},
      {vantorel_test::kXstsPath, with_status(401), ErrorKind::Login, "XSTS"},
      {vantorel_test::kXstsPath, with_status(401, R"({"XErr":"2148916233"})"), ErrorKind::Login, "XSTS"},
      {vantorel_test::kXstsPath, with_status(400), ErrorKind::Login, "XSTS: 400 Bad Request"},
      {vantorel_test::kXstsPath, with_status(500), ErrorKind::Network, "XSTS: 500 Internal Server Error"},
      {vantorel_test::kXstsPath, Answer::json(R"({"Token":"t","DisplayClaims":{"xui":[]}})"),
       ErrorKind::Login, "XSTS"},
      {vantorel_test::kGameLoginPath, with_status(403), ErrorKind::AppNotApproved,
       "the app is not approved for the Minecraft API"},
      {vantorel_test::kGameLoginPath, with_status(429), ErrorKind::Network,
       "Minecraft: 429 Too Many Requests"},
      {vantorel_test::kGameLoginPath, with_status(400), ErrorKind::Login, "Minecraft: 400 Bad Request"},
      {vantorel_test::kProfilePath, with_status(404), ErrorKind::NoMinecraft,
       "the account does not own Minecraft"},
      {vantorel_test::kProfilePath, with_status(401), ErrorKind::Login, "Minecraft: 401 Unauthorized"},
      {vantorel_test::kProfilePath, with_status(503), ErrorKind::Network,
       "Minecraft: 503 Service Unavailable"},
  };
  for (const auto& c : cases) {
    ServicesFixture f;
    f.server.on(c.path, c.answer);
    auto result = login(f);
    ASSERT_FALSE(result.has_value()) << c.path << " " << c.message;
    EXPECT_EQ(result.error().kind(), c.kind) << c.path << " " << c.message;
    EXPECT_EQ(result.error().message(), c.message) << c.path;
  }
}

// The game login needs the XSTS token and the profile needs the game token, so after a failure at
// XSTS neither may be called.
TEST(XboxLogin, AStepThatFailsEndsTheChain) {
  ServicesFixture f;
  f.server.on(vantorel_test::kXstsPath, with_status(500));
  ASSERT_FALSE(login(f).has_value());
  EXPECT_EQ(f.server.count(vantorel_test::kGameLoginPath), 0u);
  EXPECT_EQ(f.server.count(vantorel_test::kProfilePath), 0u);
}

TEST(XboxLogin, SuccessfulRepliesThatDoNotMatchAreDataErrorsWithoutTheirTokens) {
  // The replies arrive with status 200 but are cut off, lack a field, hold the wrong type or miss
  // a comma. Several put the token in the very value that fails to parse, because JSON error texts
  // tend to quote what they stumbled over.
  const std::pair<const char*, const char*> cases[] = {
      {vantorel_test::kUserPath, R"({"Token":"secret-user-token)"},
      {vantorel_test::kUserPath, R"({"Token":"secret-user-token"})"},
      {vantorel_test::kXstsPath, R"({"Token":"secret-xsts-token","DisplayClaims":"secret-xsts-token"})"},
      {vantorel_test::kGameLoginPath,
       R"({"access_token":"secret-game-token","expires_in":"secret-game-token"})"},
      {vantorel_test::kGameLoginPath, R"({"access_token":"secret-game-token" "expires_in":1})"},
      {vantorel_test::kProfilePath, R"({"id":"x","name":"n","skins":[{"state":"ACTIVE"}]})"},
  };
  for (const auto& [path, body] : cases) {
    ServicesFixture f;
    f.server.on(path, Answer::json(body));
    auto result = login(f);
    ASSERT_FALSE(result.has_value()) << path;
    EXPECT_EQ(result.error().kind(), ErrorKind::Data) << path;
    EXPECT_EQ(result.error().message().find("secret-"), std::string::npos) << path;
  }
}

TEST(XboxLogin, TheFirstActiveSkinMovedToHttps) {
  auto skin = [](const char* state, const char* url) {
    return json{{"id", "x"}, {"state", state}, {"url", url}};
  };
  struct Case {
    json skins;
    std::optional<std::string> expected;
  };
  // The first entry whose state is exactly ACTIVE wins, so t/2 is taken although t/3 is active
  // too, and the lower-case spelling does not count. Having no active skin is not an error: the
  // account just has no skin address.
  const Case cases[] = {
      {json::array(
           {skin("INACTIVE", "http://t/1"), skin("ACTIVE", "http://t/2"), skin("ACTIVE", "http://t/3")}),
       "https://t/2"},
      {json::array({skin("ACTIVE", "https://t/secure")}), "https://t/secure"},
      {json::array({skin("active", "http://t/1")}), std::nullopt},
      {json::array(), std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    ServicesFixture f;
    json profile{{"id", "p"}, {"name", "N"}};
    // The null row stands for a profile without a skins field, so the key is left out instead of
    // being sent as null.
    if (!c.skins.is_null()) profile["skins"] = c.skins;
    f.answer_profile(profile);
    // Called directly, so the three token steps before it play no part in these cases.
    auto account = fetch_profile(f.launcher(), "game-token");
    ASSERT_TRUE(account.has_value()) << profile.dump();
    EXPECT_EQ(account->skin, c.expected) << profile.dump();
  }
}

TEST(XboxLogin, OnlyTheSchemeOfASkinAddressIsUpgraded) {
  EXPECT_EQ(secure_skin_address("http://t/a"), "https://t/a");
  EXPECT_EQ(secure_skin_address("https://t/a?from=http://x"), "https://t/a?from=http://x");
  EXPECT_EQ(secure_skin_address("ftp://t/http://x"), "ftp://t/http://x");
}

TEST(XboxLogin, TheExpiryIsReadAfterTheProfileArrived) {
  ServicesFixture f;
  f.answer_game_token("game-token", 1200);
  f.server.handle(vantorel_test::kProfilePath, [&](const vantorel_test::LoggedRequest&) {
    // Moving the clock while the profile is being served shows when the chain reads it. A reading
    // taken before this request would make the expiry 7 seconds too early.
    f.now += 7;
    return Answer::json(R"({"id":"p","name":"N"})");
  });
  // Copied before the login, because the handler changes now during it.
  const std::uint64_t before = f.now;
  auto result = login(f);
  ASSERT_TRUE(result.has_value());
  // From the fixture's start value this is 1,700,000,000 + 7 + 1,200 = 1,700,001,207.
  EXPECT_EQ(result->secret.expires, before + 7 + 1200);
}
