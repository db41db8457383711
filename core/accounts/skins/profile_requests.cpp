/*
 * Reads and changes the active account's skin and cape over HTTP, and fetches texture pictures.
 * The wardrobe calls differ in method, path and body but end in one shared exchange, which obtains
 * the session, sends the request, checks the status, parses the returned profile and stores the
 * worn skin's address. What a change returns is therefore the profile as the service reports it.
 * Texture fetches take a separate path that attaches no game token.
 */
#include "core/accounts/skins/profile_requests.h"

#include <curl/curl.h>

#include <memory>

#include "core/accounts/account_store.h"
#include "core/accounts/game_session.h"
#include "core/closet/skin_picture.h"
#include "core/net/status_text.h"
#include "core/text/random_uuid.h"

namespace launcher_core {

namespace {

constexpr std::string_view kProfilePath = "/minecraft/profile";
constexpr std::string_view kRealTextures = "https://textures.minecraft.net";

ProfileBody json_body(const nlohmann::ordered_json& value) {
  return {"application/json", value.dump()};
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  // An absent part, such as a missing query, is reported by curl as an error and becomes none
  // here. On success the text is curl's allocation, so it is copied and then released with
  // curl_free.
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The address the texture is fetched from: the address itself against the
// real host, else the same path and query on the configured base.
std::optional<std::string> texture_fetch_address(const Endpoints& endpoints, std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return std::nullopt;
  const std::string text(url);
  // The flag lets curl parse schemes it does not support; the comparison below is what narrows
  // them to https.
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  const auto scheme = url_part(parsed.get(), CURLUPART_SCHEME);
  const auto host = url_part(parsed.get(), CURLUPART_HOST);
  // Scheme and host ignore case in a URL, so both are lowered before they are compared.
  if (!scheme || !host || ascii_lower(*scheme) != "https" || ascii_lower(*host) != kTextureHost) {
    return std::nullopt;
  }
  if (endpoints.textures == kRealTextures) return text;
  // Only path and query move to the configured base: the path "/texture/ab" with the query "v=1"
  // gives the base followed by "/texture/ab?v=1".
  std::string address = endpoints.textures + url_part(parsed.get(), CURLUPART_PATH).value_or("/");
  if (const auto query = url_part(parsed.get(), CURLUPART_QUERY)) address += "?" + *query;
  return address;
}

}  // namespace

Status check_profile_reply(long status) {
  if (status >= 200 && status <= 299) return {};
  if (status == 400) return fail(ErrorKind::InvalidSkin);
  if (status == 401) return fail(ErrorKind::SessionExpired);
  return fail(ErrorKind::Network, status_text(status));
}

Result<Wardrobe> profile_request(const Launcher& launcher, const AccountServices& services,
                                 std::string_view method, std::string_view path,
                                 const std::optional<ProfileBody>& body) {
  LC_TRY_ASSIGN(const GameSession session, active_session(launcher, services));
  HttpRequest request;
  request.method = std::string(method);
  request.url = launcher.endpoints().game_services + std::string(kProfilePath) + std::string(path);
  request.headers.push_back({"Authorization", "Bearer " + session.access_token});
  if (body) {
    request.headers.push_back({"Content-Type", body->content_type});
    request.body = body->bytes;
  }
  LC_TRY_ASSIGN(const HttpResponse response, launcher.client().perform(request));
  // The status is checked before parsing, so the body of a refusal is not read as a profile.
  LC_TRY(check_profile_reply(response.status));
  LC_TRY_ASSIGN(const SkinProfile profile, parse_skin_profile(response.body));
  Wardrobe wardrobe = wardrobe_of(profile);
  // Without a worn skin, none is passed in place of an address. This runs for reads as well as
  // changes, so a plain fetch also writes to the account.
  LC_TRY(update_account(launcher.data_dir(),
                        wardrobe.skin ? std::optional<std::string>(wardrobe.skin->url) : std::nullopt));
  return wardrobe;
}

Result<Wardrobe> fetch_wardrobe(const Launcher& launcher, const AccountServices& services) {
  return profile_request(launcher, services, "GET", "", std::nullopt);
}

Result<Wardrobe> choose_cape(const Launcher& launcher, const AccountServices& services,
                             const std::optional<std::string>& cape) {
  if (!cape) return profile_request(launcher, services, "DELETE", "/capes/active", std::nullopt);
  return profile_request(launcher, services, "PUT", "/capes/active", json_body({{"capeId", *cape}}));
}

Result<Wardrobe> change_skin_model(const Launcher& launcher, const AccountServices& services,
                                   SkinModel model) {
  // The change names the skin by its address, so the current one is fetched first. This makes two
  // exchanges, and a failure of the first sends no change.
  LC_TRY_ASSIGN(const Wardrobe current, fetch_wardrobe(launcher, services));
  if (!current.skin) return fail(ErrorKind::InvalidSkin);
  return profile_request(launcher, services, "POST", "/skins",
                         json_body({{"url", current.skin->url}, {"variant", skin_model_word(model)}}));
}

ProfileBody skin_upload_body(SkinModel model, std::string_view png, std::string_view boundary) {
  // The header names the boundary bare, while in the body each part starts with two dashes before
  // it and the end has two more after it: "ab" gives "--ab" and finally "--ab--".
  const std::string dashes = "--" + std::string(boundary);
  std::string bytes;
  bytes += dashes + "\r\nContent-Disposition: form-data; name=\"variant\"\r\n\r\n";
  bytes += std::string(skin_model_word(model)) + "\r\n";
  bytes += dashes + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"skin.png\"\r\n";
  bytes += "Content-Type: image/png\r\n\r\n";
  // The picture is appended by its length, so zero bytes inside it are kept. The line break after
  // it belongs to the delimiter, not to the file.
  bytes += png;
  bytes += "\r\n" + dashes + "--\r\n";
  return {"multipart/form-data; boundary=" + std::string(boundary), std::move(bytes)};
}

Result<Wardrobe> wear_skin(const Launcher& launcher, const AccountServices& services, SkinModel model,
                           std::string_view image) {
  LC_TRY_ASSIGN(const std::string png, decode_skin(image));
  // A random boundary cannot occur in the picture by chance.
  LC_TRY_ASSIGN(const std::string boundary, random_uuid_hex());
  return profile_request(launcher, services, "POST", "/skins", skin_upload_body(model, png, boundary));
}

Result<std::string> fetch_texture(const Launcher& launcher, std::string_view url) {
  // The address is checked and mapped before a request is built, so a refused one causes no
  // traffic.
  const auto address = texture_fetch_address(launcher.endpoints(), url);
  if (!address) return fail(ErrorKind::Data, std::string(url));
  HttpRequest request;
  request.url = *address;
  LC_TRY_ASSIGN(const HttpResponse response, launcher.client().perform(request));
  if (response.status >= 400 && response.status <= 599) {
    return fail(ErrorKind::Network, status_text(response.status));
  }
  return png_data_url(response.body);
}

}  // namespace launcher_core
