/*
 * Fetches the versions of a loader for one game version, orders them and picks the one an instance
 * gets. resolve_loader_version answers without a request where it can and otherwise asks
 * list_loader_versions, which hands over to the fetcher for the kind. A fetcher downloads, parses,
 * filters where the service lists all games together, and sorts. The order carries meaning: the
 * front entry is the default. The parsers take plain text and make no requests, and the stop token
 * is passed down to every request.
 */
#include "core/loaders/loader_versions.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/json/read.h"
#include "core/loaders/loader_urls.h"
#include "core/loaders/neoforge_version.h"
#include "core/net/requests.h"
#include "core/text/version_compare.h"

namespace launcher_core {

namespace {

using json::ObjectReader;

Result<std::string> read_entry(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Entry"));
  return r.required<std::string>("version", json::read_string);
}

// The version sits one level deeper here, so read_entry reads the "loader" member just as it reads
// a whole game entry.
Result<std::string> read_loader_entry(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct LoaderEntry"));
  return r.required<std::string>("loader", read_entry);
}

Result<std::vector<std::string>> parse_list(std::string_view text,
                                            const json::FieldReader<std::string>& item) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  return json::read_list<std::string>(doc, item);
}

// Without a dash find gives npos and substr keeps the whole text: 47.2.0 stays as it is, while
// 10.13.4.1614-1.7.10 becomes 10.13.4.1614.
std::string_view before_dash(std::string_view text) {
  return text.substr(0, text.find('-'));
}

Result<std::vector<std::string>> forge_versions(const Launcher& launcher, std::string_view minecraft,
                                                std::stop_token stop) {
  LC_TRY_ASSIGN(const auto all, forge_maven_versions(launcher, stop));
  std::vector<std::string> versions;
  for (const auto& version : all) {
    if (version.minecraft == minecraft) versions.push_back(version.forge);
  }
  sort_versions_descending(versions);

  // The promotions only pick the default; without them the list still stands.
  auto promotions = get_text(launcher.client(), forge_promotions_url(launcher.endpoints()), stop);
  // A cancelled request must not pass for missing promotions, or the caller would receive a list
  // after asking to stop.
  if (!promotions && promotions.error().kind() == ErrorKind::Cancelled) return fail(promotions.error());
  if (!promotions) return versions;
  auto promos = parse_promotions(*promotions);
  if (!promos) return versions;
  const auto recommended = promos->find(fmt::format("{}-recommended", minecraft));
  if (recommended == promos->end()) return versions;
  // Comparing only up to the dash lets a recommended 10.13.4.1614 find the listed
  // 10.13.4.1614-1.7.10.
  const auto match = std::find_if(versions.begin(), versions.end(), [&](const std::string& v) {
    return before_dash(v) == recommended->second;
  });
  // The rotation moves only the match and keeps the others in order: with c recommended, a b c d
  // becomes c a b d.
  if (match != versions.end()) std::rotate(versions.begin(), match, match + 1);
  return versions;
}

Result<std::vector<std::string>> neoforge_versions(const Launcher& launcher, std::string_view minecraft,
                                                   std::stop_token stop) {
  const std::string base = neoforge_versions_base(launcher.endpoints());
  std::vector<std::string> versions;
  // NeoForge's first releases, for 1.20.1 only, were published as "forge".
  if (minecraft == "1.20.1") {
    LC_TRY_ASSIGN(const MavenVersions answer, get_maven_versions(launcher.client(), base + "/forge", stop));
    // The game version in front is cut off, so 1.20.1-47.1.5 is listed as 47.1.5; entries without
    // the prefix are dropped.
    constexpr std::string_view kPrefix = "1.20.1-";
    for (const auto& version : answer.versions) {
      if (version.starts_with(kPrefix)) versions.push_back(version.substr(kPrefix.size()));
    }
  } else {
    LC_TRY_ASSIGN(const MavenVersions answer,
                  get_maven_versions(launcher.client(), base + "/neoforge", stop));
    for (const auto& version : answer.versions) {
      // These versions do not spell out the game version, so it is derived from each one and
      // compared.
      if (neoforge_minecraft_version(version) == minecraft) versions.push_back(version);
    }
  }
  sort_loader_versions(versions);
  return versions;
}

}  // namespace

void sort_versions_descending(std::vector<std::string>& versions) {
  // The comparison has to be strict: with >= two equal versions would each come before the other,
  // which std::stable_sort does not allow.
  std::stable_sort(versions.begin(), versions.end(),
                   [](const std::string& a, const std::string& b) { return compare_versions(a, b) > 0; });
}

void sort_loader_versions(std::vector<std::string>& versions) {
  sort_versions_descending(versions);
  // The partition must follow the sort and be stable, so that both groups stay descending:
  // 0.16.0-beta.1, 0.15.1, 0.15.0 becomes 0.15.1, 0.15.0, 0.16.0-beta.1.
  std::stable_partition(versions.begin(), versions.end(),
                        [](const std::string& v) { return v.find('-') == std::string::npos; });
}

Result<std::vector<std::string>> parse_loader_entries(std::string_view text) {
  return parse_list(text, read_loader_entry);
}

Result<std::vector<std::string>> parse_game_entries(std::string_view text) {
  return parse_list(text, read_entry);
}

Result<minecraft::TextMap<std::string>> parse_promotions(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct Promotions"));
  return r.required<minecraft::TextMap<std::string>>("promos",
                                                     json::text_map_of<std::string>(json::read_string));
}

Result<std::vector<std::string>> fabric_loader_versions(const Launcher& launcher, std::string_view base,
                                                        std::string_view minecraft, std::stop_token stop) {
  // The game version goes in as a segment and is escaped there: "1.14 Pre-Release 1" becomes
  // 1.14%20Pre-Release%201.
  LC_TRY_ASSIGN(const std::string url, loader_meta_url(base, {std::string(minecraft)}));
  LC_TRY_ASSIGN(const HttpResponse response, send_get(launcher.client(), url, stop));
  LC_TRY_ASSIGN(std::vector<std::string> versions, parse_loader_entries(response.body));
  sort_loader_versions(versions);
  return versions;
}

Result<std::vector<std::string>> fabric_game_versions(const Launcher& launcher, std::string_view base,
                                                      std::stop_token stop) {
  LC_TRY_ASSIGN(const HttpResponse response, send_get(launcher.client(), fmt::format("{}/game", base), stop));
  return parse_game_entries(response.body);
}

std::optional<ForgeMavenVersion> split_maven_version(std::string_view piece) {
  const std::string_view version = piece.substr(0, piece.find("</version>"));
  // Only the first dash splits, so 1.7.10-10.13.4.1614-1.7.10 gives the game 1.7.10 and the Forge
  // version 10.13.4.1614-1.7.10.
  const std::size_t dash = version.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  return ForgeMavenVersion{std::string(version.substr(0, dash)), std::string(version.substr(dash + 1))};
}

std::vector<ForgeMavenVersion> parse_forge_maven_metadata(std::string_view text) {
  // The closing bracket is part of the match, which keeps an enclosing <versions> tag from
  // counting as a version.
  static constexpr std::string_view kOpen = "<version>";
  std::vector<ForgeMavenVersion> out;
  std::size_t at = text.find(kOpen);
  while (at != std::string_view::npos) {
    const std::size_t start = at + kOpen.size();
    // The next tag is looked up before the piece is cut because it bounds the piece. After the
    // last tag it is npos, which makes substr take the rest of the text and then ends the loop.
    at = text.find(kOpen, start);
    const std::string_view piece = text.substr(start, at == std::string_view::npos ? at : at - start);
    if (auto version = split_maven_version(piece)) out.push_back(std::move(*version));
  }
  return out;
}

Result<std::vector<ForgeMavenVersion>> forge_maven_versions(const Launcher& launcher, std::stop_token stop) {
  LC_TRY_ASSIGN(const std::string text,
                get_text(launcher.client(), forge_maven_metadata_url(launcher.endpoints()), stop));
  return parse_forge_maven_metadata(text);
}

Result<std::vector<std::string>> list_loader_versions(const Launcher& launcher, LoaderKind kind,
                                                      std::string_view minecraft, std::stop_token stop) {
  switch (kind) {
    case LoaderKind::Vanilla:
      return std::vector<std::string>{};
    case LoaderKind::Fabric:
      return fabric_loader_versions(launcher, fabric_meta_base(launcher.endpoints()), minecraft, stop);
    case LoaderKind::Quilt:
      return fabric_loader_versions(launcher, quilt_meta_base(launcher.endpoints()), minecraft, stop);
    case LoaderKind::Forge:
      return forge_versions(launcher, minecraft, stop);
    case LoaderKind::Neoforge:
      return neoforge_versions(launcher, minecraft, stop);
  }
  // Reached only by a value outside the enumerators, since each named kind returns above.
  return std::vector<std::string>{};
}

Result<Loader> resolve_loader_version(const Launcher& launcher, LoaderKind kind, std::string_view minecraft,
                                      const std::optional<std::string>& requested, std::stop_token stop) {
  if (kind == LoaderKind::Vanilla) return Loader{LoaderKind::Vanilla, std::nullopt};
  if (requested && kind != LoaderKind::Forge) return Loader{kind, *requested};
  LC_TRY_ASSIGN(const std::vector<std::string> versions,
                list_loader_versions(launcher, kind, minecraft, stop));
  if (requested) {
    // The first match wins, so a short version that fits several entries gets the one nearest the
    // front.
    const auto match = std::find_if(versions.begin(), versions.end(), [&](const std::string& v) {
      return v == *requested || before_dash(v) == *requested;
    });
    // An unlisted Forge version is used as requested, even when the list is empty; only a failed
    // listing stops it.
    return Loader{kind, match != versions.end() ? *match : *requested};
  }
  // Guards the front() below, which an empty vector does not allow.
  if (versions.empty()) {
    return fail(ErrorKind::UnsupportedVersion, fmt::format("{} {}", loader_kind_word(kind), minecraft));
  }
  return Loader{kind, versions.front()};
}

}  // namespace launcher_core
