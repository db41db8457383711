#include "core/net/endpoints.h"

#include <utility>

#include "core/config.h"

namespace launcher_core {

namespace {
using Field = std::string Endpoints::*;
// Real hosts whose addresses appear inside documents, and the field that serves them.
const std::pair<std::string_view, Field> kHosts[] = {
    {"https://login.microsoftonline.com", &Endpoints::microsoft_login},
    {"https://login.live.com", &Endpoints::microsoft_login},
    {"https://user.auth.xboxlive.com", &Endpoints::xbox_user},
    {"https://xsts.auth.xboxlive.com", &Endpoints::xsts},
    {"https://api.minecraftservices.com", &Endpoints::game_services},
    {"https://piston-meta.mojang.com", &Endpoints::vendor_meta},
    {"https://launchermeta.mojang.com", &Endpoints::vendor_meta},
    {"https://piston-data.mojang.com", &Endpoints::vendor_data},
    {"https://launcher.mojang.com", &Endpoints::vendor_data},
    {"https://libraries.minecraft.net", &Endpoints::libraries},
    {"https://resources.download.minecraft.net", &Endpoints::assets},
    {"https://textures.minecraft.net", &Endpoints::textures},
    {"http://textures.minecraft.net", &Endpoints::textures},
    {"https://api.mojang.com", &Endpoints::mojang_api},
    {"https://meta.fabricmc.net", &Endpoints::fabric_meta},
    {"https://maven.fabricmc.net", &Endpoints::fabric_meta},
    {"https://maven.minecraftforge.net", &Endpoints::forge_maven},
    {"https://files.minecraftforge.net", &Endpoints::forge_files},
    {"https://maven.neoforged.net", &Endpoints::neoforge_maven},
    {"https://meta.quiltmc.org", &Endpoints::quilt_meta},
    {"https://maven.quiltmc.org", &Endpoints::quilt_meta},
    {"https://api.modrinth.com", &Endpoints::modrinth},
    {"https://cdn.modrinth.com", &Endpoints::modrinth_cdn},
    {"https://github.com", &Endpoints::github},
    {"https://raw.githubusercontent.com", &Endpoints::github_raw},
    {"https://gitlab.com", &Endpoints::gitlab},
};
}  // namespace

Endpoints Endpoints::defaults() {
  Endpoints e;
  e.cloud = config().cloud_url;
  e.update_feed = config().update_url;
  return e;
}

Endpoints Endpoints::all_at(std::string_view base) {
  Endpoints e;
  for (Field f : {&Endpoints::microsoft_login, &Endpoints::xbox_user,      &Endpoints::xsts,
                  &Endpoints::game_services,   &Endpoints::vendor_meta,    &Endpoints::vendor_data,
                  &Endpoints::libraries,       &Endpoints::assets,         &Endpoints::textures,
                  &Endpoints::mojang_api,      &Endpoints::fabric_meta,    &Endpoints::quilt_meta,
                  &Endpoints::forge_maven,     &Endpoints::forge_files,    &Endpoints::neoforge_maven,
                  &Endpoints::modrinth,        &Endpoints::modrinth_cdn,   &Endpoints::github,
                  &Endpoints::github_raw,      &Endpoints::gitlab,         &Endpoints::cloud}) {
    e.*f = std::string(base);
  }
  e.update_feed = std::string(base) + "/updates/latest.json";
  return e;
}

std::string Endpoints::route(std::string_view url) const {
  for (const auto& [host, field] : kHosts) {
    if (!url.starts_with(host)) continue;
    const std::string_view rest = url.substr(host.size());
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?') continue;
    return this->*field + std::string(rest);
  }
  return std::string(url);
}

}  // namespace launcher_core
