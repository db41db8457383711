#pragma once
// The game versions the page offers for a new or re-versioned instance, each
// with the mod loaders that support it.

#include <map>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/error.h"
#include "core/launcher.h"
#include "core/minecraft/manifest.h"

namespace launcher_core::install {

struct GameVersion {
  std::string id;
  bool release = false;
  std::vector<std::string> loaders;  // "fabric", "forge", "neoforge", "quilt" order
  bool operator==(const GameVersion&) const = default;
};

// Loader name → the game versions it supports; ordered by name in byte order.
using LoaderSupport = std::map<std::string, std::unordered_set<std::string>>;

// The four loaders' lists, asked concurrently; a list that cannot be had
// counts as empty.
LoaderSupport loader_support(const Launcher& launcher, std::stop_token stop = {});

// The release and snapshot entries of the manifest, in its order.
std::vector<GameVersion> game_version_list(const minecraft::Manifest& manifest, const LoaderSupport& support);

// The manifest and the loader lists fetched concurrently; fails only with the
// manifest's error, after every request has ended.
Result<std::vector<GameVersion>> list_game_versions(const Launcher& launcher, std::stop_token stop = {});

// {"id", "release", "loaders"} in that order.
nlohmann::ordered_json game_version_to_json(const GameVersion& version);

}  // namespace launcher_core::install
