/*
 * Checks a typed name, asks Mojang's lookup for it and reads the answer into a Player. A malformed
 * name and an unknown one give the same Cloud error, so a caller has one case to handle, while an
 * unexpected status or an unreadable body becomes a Network error.
 */
#include "core/cloud/player_lookup.h"

#include <algorithm>

#include "core/cloud/cloud_address.h"
#include "core/json/read.h"
#include "core/net/status_text.h"

namespace launcher_core {

namespace {

constexpr std::string_view kProfilesPath = "/users/profiles/minecraft";
constexpr std::string_view kUnknownPlayer = "unknownPlayer";

bool name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

Result<Player> read_player(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct Player"));
  Player player;
  LC_TRY_ASSIGN(player.id, r.required<std::string>("id", json::read_string));
  LC_TRY_ASSIGN(player.name, r.required<std::string>("name", json::read_string));
  return player;
}

bool is_valid_player_name(std::string_view name) {
  // The empty test is needed because all_of is true for an empty range. No maximum length is
  // applied.
  return !name.empty() && std::all_of(name.begin(), name.end(), name_character);
}

Result<Player> look_up_player(const Launcher& launcher, std::string_view name, std::stop_token stop) {
  if (!is_valid_player_name(name)) return fail(ErrorKind::Cloud, std::string(kUnknownPlayer));
  LC_TRY_ASSIGN(const std::string path, cloud_path(kProfilesPath, name));
  HttpRequest request;
  request.url = launcher.endpoints().mojang_api + path;
  // Whoever answers with a redirect answers for the vendor: the id would be
  // another host's word. The redirect itself is the answer.
  request.follow_redirects = false;
  LC_TRY_ASSIGN(const HttpResponse response, launcher.client().perform(request, stop));
  // Must come before the check for 200, which would report an unknown player as a Network error.
  if (response.status == 204 || response.status == 404) return fail(ErrorKind::Cloud, std::string(kUnknownPlayer));
  // With redirects not followed, a 302 ends here as well.
  if (response.status != 200) return fail(ErrorKind::Network, "Mojang: " + status_text(response.status));
  auto value = json::parse(response.body);
  if (!value) return fail(ErrorKind::Network, value.error().message());
  auto player = read_player(*value);
  // Wrapped again so that a body of the wrong shape counts as a Network fault, whatever kind the
  // reader gave it.
  if (!player) return fail(ErrorKind::Network, player.error().message());
  return player;
}

}  // namespace launcher_core
