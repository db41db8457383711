/*
 * Builds tables of service addresses and moves a request's address onto the table in use. A list
 * of member pointers lets one loop fill or search the host fields, while a default-constructed
 * record supplies the real origins to compare with. route() finds the origin an address starts
 * with and swaps only that part, keeping path and query. The cloud and feed addresses are outside
 * the list, so they are set separately and route() does not look for them.
 */
#include "core/net/endpoints.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "core/config.h"

namespace launcher_core {

namespace {
using Field = std::string Endpoints::*;

// Every host field, in the order of the record.
constexpr Field kHostFields[] = {
    &Endpoints::microsoft_login, &Endpoints::microsoft_live,
    &Endpoints::xbox_user,       &Endpoints::xsts,
    &Endpoints::game_services,   &Endpoints::vendor_meta,
    &Endpoints::vendor_data,     &Endpoints::vendor_meta_old,
    &Endpoints::vendor_data_old, &Endpoints::libraries,
    &Endpoints::assets,          &Endpoints::textures,
    &Endpoints::mojang_api,      &Endpoints::fabric_meta,
    &Endpoints::fabric_maven,    &Endpoints::quilt_meta,
    &Endpoints::quilt_maven,     &Endpoints::forge_maven,
    &Endpoints::forge_files,     &Endpoints::neoforge_maven,
    &Endpoints::modrinth,        &Endpoints::modrinth_cdn,
    &Endpoints::github,          &Endpoints::github_raw,
    &Endpoints::gitlab,
};

// Profile answers name the texture host over plain http; it is the same host.
constexpr std::string_view kPlainTextures = "http://textures.minecraft.net";

const Endpoints& real_hosts() {
  static const Endpoints real;
  return real;
}

// The host name of a real address ("https://maven.fabricmc.net" gives "maven.fabricmc.net").
std::string_view host_name(std::string_view origin) {
  const auto scheme_end = origin.find("://");
  return scheme_end == std::string_view::npos ? origin : origin.substr(scheme_end + 3);
}

// The rest of `url` after `origin` when the address is on that origin.
std::optional<std::string_view> rest_after(std::string_view url, std::string_view origin) {
  if (!url.starts_with(origin)) return std::nullopt;
  const std::string_view rest = url.substr(origin.size());
  // The origin must end where the host does: "github.com.example/x" begins with "github.com", but
  // its rest starts with '.', so it is another host.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?') return std::nullopt;
  return rest;
}
}  // namespace

Endpoints Endpoints::defaults() {
  Endpoints e;
  e.cloud = config().cloud_url;
  e.update_feed = config().update_url;
  return e;
}

Endpoints Endpoints::all_at(std::string_view base) {
  Endpoints e;
  for (Field f : kHostFields) e.*f = std::string(base);
  e.cloud = std::string(base);
  e.update_feed = std::string(base) + "/updates/latest.json";
  return e;
}

Endpoints Endpoints::per_host(std::string_view base) {
  // Supplies the cloud and feed addresses, which the loop below does not touch; every host field
  // is then overwritten with its own prefix.
  Endpoints e = all_at(base);
  for (Field f : kHostFields) e.*f = fmt::format("{}/{}", base, host_name(real_hosts().*f));
  return e;
}

std::string Endpoints::route(std::string_view url) const {
  for (Field f : kHostFields) {
    const std::string& real = real_hosts().*f;
    auto rest = rest_after(url, real);
    if (!rest && f == &Endpoints::textures) rest = rest_after(url, kPlainTextures);
    if (!rest) continue;
    // Returning the input rather than rebuilding it keeps a plain http texture address as written
    // when that host has not been moved.
    if (this->*f == real) return std::string(url);
    return this->*f + std::string(*rest);
  }
  return std::string(url);
}

}  // namespace launcher_core
