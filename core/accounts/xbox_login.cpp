/*
 * Trades a Microsoft access token for a game session in four requests, each needing the result of
 * the one before. xbox_login posts for a user token, then for an XSTS token, then for the game
 * token, and fetch_profile uses the last to load the player. The read_ functions turn reply bodies
 * into records, and the first failure ends the chain. Statuses with a meaning of their own (401
 * from XSTS, 403 from the game login, 404 from the profile) are tested before the general success
 * check.
 */
#include "core/accounts/xbox_login.h"

#include <limits>

#include "core/accounts/service_reply.h"
#include "core/fs/files.h"
#include "core/json/read.h"

namespace launcher_core {

namespace {

constexpr std::string_view kUserAuthenticatePath = "/user/authenticate";
constexpr std::string_view kXstsAuthorizePath = "/xsts/authorize";
constexpr std::string_view kGameLoginPath = "/authentication/login_with_xbox";
constexpr std::string_view kProfilePath = "/minecraft/profile";

constexpr std::string_view kXboxSiteName = "user.auth.xboxlive.com";
// The two relying parties are not interchangeable: this one goes with the user authentication
// request, the next with the XSTS request whose token the game login takes.
constexpr std::string_view kXboxRelyingParty = "http://auth.xboxlive.com";
constexpr std::string_view kGameRelyingParty = "rp://api.minecraftservices.com/";

bool is_success(long status) {
  return status >= 200 && status <= 299;
}

Result<std::string> read_user_hash(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct User"));
  return r.required<std::string>("uhs", json::read_string);
}

// Unwraps DisplayClaims, an object whose "xui" list holds one object per user, into a flat list of
// hashes.
Result<std::vector<std::string>> read_claims(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct Claims"));
  return r.required<std::vector<std::string>>(
      "xui", [](const json::Value& v) { return json::read_list<std::string>(v, read_user_hash); });
}

// Serves both the user token and the XSTS token. DisplayClaims is required in both replies,
// although xbox_login uses only the hashes of the second.
Result<XboxToken> read_xbox_token_record(const json::Value& doc) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct XboxToken"));
  XboxToken out;
  LC_TRY_ASSIGN(out.token, r.required<std::string>("Token", json::read_string));
  LC_TRY_ASSIGN(out.user_hashes, r.required<std::vector<std::string>>("DisplayClaims", read_claims));
  return out;
}

// The expires_in read here is a lifetime, not a point in time; xbox_login adds the clock's reading
// to it.
Result<MinecraftToken> read_minecraft_token_record(const json::Value& doc) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct MinecraftToken"));
  MinecraftToken out;
  LC_TRY_ASSIGN(out.access_token, r.required<std::string>("access_token", json::read_string));
  LC_TRY_ASSIGN(out.expires_in, r.required<std::uint64_t>("expires_in", json::read_u64));
  return out;
}

Result<std::uint64_t> read_xsts_error(std::string_view body) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(body));
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct XstsError"));
  return r.required<std::uint64_t>("XErr", json::read_u64);
}

// Maps the codes that have an error kind of their own. Any other code stays visible in the text of
// a Login error, so 5 gives "XSTS 5".
LauncherError xsts_refusal(std::uint64_t code) {
  switch (code) {
    case 2148916233:
      return LauncherError(ErrorKind::NoXboxProfile);
    case 2148916235:
      return LauncherError(ErrorKind::XboxRegion);
    case 2148916236:
    case 2148916237:
    case 2148916238:
      return LauncherError(ErrorKind::ChildAccount);
    default:
      return LauncherError(ErrorKind::Login, "XSTS " + std::to_string(code));
  }
}

struct Skin {
  std::string state;
  std::string url;
};

Result<Skin> read_skin(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct Skin"));
  Skin skin;
  LC_TRY_ASSIGN(skin.state, r.required<std::string>("state", json::read_string));
  LC_TRY_ASSIGN(skin.url, r.required<std::string>("url", json::read_string));
  return skin;
}

// The id and name must be present, while a missing "skins" list reads as empty. With no active
// skin, account.skin is left as Account initialises it.
Result<Account> read_profile(std::string_view body) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(body));
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct Profile"));
  Account account;
  LC_TRY_ASSIGN(account.id, r.required<std::string>("id", json::read_string));
  LC_TRY_ASSIGN(account.name, r.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(const std::vector<Skin> skins,
                r.or_default<std::vector<Skin>>(
                    "skins", [](const json::Value& v) { return json::read_list<Skin>(v, read_skin); }, {}));
  for (const Skin& skin : skins) {
    if (skin.state == "ACTIVE") {
      account.skin = secure_skin_address(skin.url);
      break;
    }
  }
  return account;
}

// Compares against max - b because a + b itself would wrap. With a at max - 5 and b at 10, a is
// above max - 10 and the result is max; without this a huge lifetime would wrap to an expiry long
// past.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

}  // namespace

// Does not judge the status: a refusal comes back as a normal response, which lets xbox_login read
// the error code out of a 401 body.
Result<HttpResponse> post_json(const Launcher& launcher, const std::string& url, const nlohmann::json& value,
                               std::stop_token stop) {
  HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers.push_back({"Accept", "application/json"});
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = compact_json(value);
  return launcher.client().perform(request, stop);
}

// The label only names the service in the error for a refused status. Callers must handle statuses
// with a special meaning first, since here every non-2xx status is treated alike.
Result<XboxToken> read_xbox_token(std::string_view label, long status, std::string_view body) {
  if (!is_success(status)) return fail(refused_status_error(label, status));
  return read_token_reply<XboxToken>(body, read_xbox_token_record);
}

Result<MinecraftToken> read_minecraft_token(long status, std::string_view body) {
  if (!is_success(status)) return fail(refused_status_error("Minecraft", status));
  return read_token_reply<MinecraftToken>(body, read_minecraft_token_record);
}

std::string secure_skin_address(std::string_view url) {
  // The prefix is 7 characters long, so substr(7) starts at the host.
  if (url.starts_with("http://")) return "https://" + std::string(url.substr(7));
  return std::string(url);
}

Result<Account> fetch_profile(const Launcher& launcher, std::string_view game_token, std::stop_token stop) {
  HttpRequest request;
  request.url = launcher.endpoints().game_services + std::string(kProfilePath);
  request.headers.push_back({"Authorization", "Bearer " + std::string(game_token)});
  LC_TRY_ASSIGN(const HttpResponse response, launcher.client().perform(request, stop));
  // Has to come before the general check, which would report a 404 as an ordinary refusal and lose
  // the NoMinecraft kind.
  if (response.status == 404) return fail(ErrorKind::NoMinecraft);
  if (!is_success(response.status)) return fail(refused_status_error("Minecraft", response.status));
  return read_profile(response.body);
}

Result<XboxLogin> xbox_login(const Launcher& launcher, const TokenResponse& tokens, const UnixClock& clock,
                             std::stop_token stop) {
  const Endpoints& endpoints = launcher.endpoints();

  // nlohmann reads a braced list as an object when each element is a pair that starts with a
  // string, and as an array otherwise. A change to the nesting can therefore change the JSON's
  // shape without a compile error.
  const nlohmann::json user_body = {
      {"Properties",
       {{"AuthMethod", "RPS"}, {"RpsTicket", "d=" + tokens.access_token}, {"SiteName", kXboxSiteName}}},
      {"RelyingParty", kXboxRelyingParty},
      {"TokenType", "JWT"},
  };
  LC_TRY_ASSIGN(
      const HttpResponse user_reply,
      post_json(launcher, endpoints.xbox_user + std::string(kUserAuthenticatePath), user_body, stop));
  LC_TRY_ASSIGN(const XboxToken user, read_xbox_token("Xbox Live", user_reply.status, user_reply.body));

  const nlohmann::json xsts_body = {
      {"Properties", {{"SandboxId", "RETAIL"}, {"UserTokens", nlohmann::json::array({user.token})}}},
      {"RelyingParty", kGameRelyingParty},
      {"TokenType", "JWT"},
  };
  LC_TRY_ASSIGN(const HttpResponse xsts_reply,
                post_json(launcher, endpoints.xsts + std::string(kXstsAuthorizePath), xsts_body, stop));
  if (xsts_reply.status == 401) {
    auto code = read_xsts_error(xsts_reply.body);
    // A 401 without a readable XErr code is still a Login error, just without the number.
    if (!code) return fail(ErrorKind::Login, "XSTS");
    return fail(xsts_refusal(*code));
  }
  LC_TRY_ASSIGN(const XboxToken xsts, read_xbox_token("XSTS", xsts_reply.status, xsts_reply.body));
  // front() below is undefined on an empty vector, and a reply with an empty "xui" list can get
  // this far.
  if (xsts.user_hashes.empty()) return fail(ErrorKind::Login, "XSTS");

  // The identity token joins the first user hash and the XSTS token: hash "h" and token "t" give
  // "XBL3.0 x=h;t".
  const nlohmann::json game_body = {
      {"identityToken", "XBL3.0 x=" + xsts.user_hashes.front() + ";" + xsts.token},
  };
  LC_TRY_ASSIGN(const HttpResponse game_reply,
                post_json(launcher, endpoints.game_services + std::string(kGameLoginPath), game_body, stop));
  if (game_reply.status == 403) return fail(ErrorKind::AppNotApproved);
  LC_TRY_ASSIGN(const MinecraftToken game, read_minecraft_token(game_reply.status, game_reply.body));

  LC_TRY_ASSIGN(Account account, fetch_profile(launcher, game.access_token, stop));
  // Fields are filled by position: the Microsoft refresh token, the game token, then the expiry.
  // The first two are both strings, so swapping them would still compile.
  Secret secret{tokens.refresh_token, game.access_token, saturating_add(clock(), game.expires_in)};
  return XboxLogin{std::move(account), std::move(secret)};
}

}  // namespace launcher_core
