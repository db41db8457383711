/*
 * Turns the JSON text of a test's services file into a configuration and a set of endpoints. Two
 * tables tie each accepted key to a string field through a member pointer, and lay_over uses them
 * to copy the file's texts onto a record. parse_test_services starts from the caller's
 * configuration and the default endpoints, applies the "config" member, derives two endpoints from
 * it and then applies the "endpoints" member. A failure on the way is returned as an error instead
 * of a half-filled result.
 */
#include "app/startup/test_services.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/fs/files.h"
#include "core/json/read.h"

namespace vantorel {

namespace lc = launcher_core;

namespace {

using EndpointField = std::string lc::Endpoints::*;
// A new field of Endpoints cannot be moved by a test until it has a row here, since lay_over
// refuses a key it does not find in the table.
const std::pair<std::string_view, EndpointField> kEndpointKeys[] = {
    {"microsoftLogin", &lc::Endpoints::microsoft_login}, {"xboxUser", &lc::Endpoints::xbox_user},
    {"xsts", &lc::Endpoints::xsts},                      {"gameServices", &lc::Endpoints::game_services},
    {"vendorMeta", &lc::Endpoints::vendor_meta},         {"vendorData", &lc::Endpoints::vendor_data},
    {"libraries", &lc::Endpoints::libraries},            {"assets", &lc::Endpoints::assets},
    {"textures", &lc::Endpoints::textures},              {"mojangApi", &lc::Endpoints::mojang_api},
    {"fabricMeta", &lc::Endpoints::fabric_meta},         {"quiltMeta", &lc::Endpoints::quilt_meta},
    {"forgeMaven", &lc::Endpoints::forge_maven},         {"forgeFiles", &lc::Endpoints::forge_files},
    {"neoforgeMaven", &lc::Endpoints::neoforge_maven},   {"modrinth", &lc::Endpoints::modrinth},
    {"modrinthCdn", &lc::Endpoints::modrinth_cdn},       {"github", &lc::Endpoints::github},
    {"githubRaw", &lc::Endpoints::github_raw},           {"gitlab", &lc::Endpoints::gitlab},
    {"cloud", &lc::Endpoints::cloud},                    {"updateFeed", &lc::Endpoints::update_feed},
};

using ConfigField = std::string lc::Config::*;
const std::pair<std::string_view, ConfigField> kConfigKeys[] = {
    {"microsoftClientId", &lc::Config::microsoft_client_id}, {"cloudUrl", &lc::Config::cloud_url},
    {"discordAppId", &lc::Config::discord_app_id},           {"updateUrl", &lc::Config::update_url},
    {"updatePublicKey", &lc::Config::update_public_key},
};

// Lays the texts of one member object over a record, key by key.
using Texts = std::vector<std::pair<std::string, std::string>>;

lc::Result<Texts> read_texts(const lc::json::Value& value) {
  return lc::json::read_map<std::string>(value, lc::json::read_string);
}

template <class Record, std::size_t N>
lc::Status lay_over(const lc::json::ObjectReader& file, std::string_view member,
                    const std::pair<std::string_view, std::string Record::*> (&keys)[N], Record& record) {
  // When the file gives no such member, the empty list used below leaves the record as it was.
  LC_TRY_ASSIGN(const std::optional<Texts> given, file.optional<Texts>(member, read_texts));
  for (const auto& [key, value] : given.value_or(Texts{})) {
    const auto* found = std::find_if(std::begin(keys), std::end(keys), [&](const auto& k) { return k.first == key; });
    // Entries ahead of the unknown key are already written into the record at this point. That
    // does no harm, because the caller passes the error on and drops the record.
    if (found == std::end(keys)) return lc::fail(lc::ErrorKind::Data, fmt::format("unknown {} key `{}`", member, key));
    record.*(found->second) = value;
  }
  return {};
}

}  // namespace

std::optional<std::filesystem::path> test_services_file(const Arguments& args) {
  if (!has_flag(args, "--automation")) return std::nullopt;
  const auto it = std::find(args.begin(), args.end(), "--test-services");
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return std::filesystem::path(*(it + 1));
}

lc::Result<TestServices> parse_test_services(std::string_view text, lc::Config config) {
  LC_TRY_ASSIGN(const lc::json::Value doc, lc::json::parse(text));
  LC_TRY_ASSIGN(const lc::json::ObjectReader file, lc::json::ObjectReader::open(doc, "struct TestServices"));
  TestServices services{std::move(config), lc::Endpoints::defaults()};
  // This has to come before the two copies below, which read cloud_url and update_url after the
  // file has changed them. The endpoints are laid on last, so a "cloud" key there replaces the
  // copied address instead of being overwritten by it.
  LC_TRY(lay_over(file, "config", kConfigKeys, services.config));
  // The maker's services follow the configuration unless the file moves them itself.
  services.endpoints.cloud = services.config.cloud_url;
  services.endpoints.update_feed = services.config.update_url;
  LC_TRY(lay_over(file, "endpoints", kEndpointKeys, services.endpoints));
  return services;
}

lc::Result<TestServices> read_test_services(const std::filesystem::path& file, lc::Config config) {
  LC_TRY_ASSIGN(const std::string text, lc::read_file(file));
  return parse_test_services(text, std::move(config));
}

}  // namespace vantorel
