#pragma once
// The game vendor's list of game versions, kept in cache/versions.json for
// half an hour and used as a fallback whenever the vendor cannot be reached.

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/launcher.h"

namespace launcher_core::minecraft {

struct Latest {
  std::string release;
  std::string snapshot;
  bool operator==(const Latest&) const = default;
};

struct VersionEntry {
  std::string id;
  std::string type;
  std::string url;   // the version document
  std::string sha1;  // of the version document
  bool operator==(const VersionEntry&) const = default;
};

struct Manifest {
  Latest latest;
  std::vector<VersionEntry> versions;  // in the vendor's order
  bool operator==(const Manifest&) const = default;
};

// The vendor's document and the cache copy share this reader.
Result<Manifest> parse_manifest(std::string_view text);
// The reduced copy that is cached: latest {release, snapshot}, versions [{id, type, url, sha1}].
nlohmann::ordered_json manifest_to_json(const Manifest& manifest);

// A copy younger than this many whole seconds is used without asking the vendor.
inline constexpr std::int64_t kManifestFreshSeconds = 1800;

std::filesystem::path manifest_cache_path(const std::filesystem::path& data_dir);

// Tests place "now" relative to the cache file's modification time.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

// A fresh cache copy, else the vendor's document (saved to the cache), else
// any cache copy, else the fetch's error. A good fetch that cannot be saved
// fails with Io. Fetches of one process are serialised, so concurrent callers
// wait for one fetch and then share its saved copy.
Result<Manifest> load_version_manifest(const Launcher& launcher, std::stop_token stop = {},
                                       const WallClock& clock = {});

// The first entry with exactly this id, or UnsupportedVersion carrying the id.
Result<const VersionEntry*> find_game_version(const std::vector<VersionEntry>& versions, std::string_view id);

}  // namespace launcher_core::minecraft
