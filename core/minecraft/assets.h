#pragma once
// The asset index of a game version, its content-addressed objects under
// assets/objects, and the copies some older versions read instead: the
// "virtual" folder and the game folder's resources folder.

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/launcher.h"
#include "core/minecraft/version.h"
#include "core/net/download_item.h"

namespace launcher_core::minecraft {

// One object of the store.
struct Object {
  std::string hash;  // SHA-1, as the index writes it
  std::uint64_t size = 0;
  bool operator==(const Object&) const = default;
};

using AssetObjects = TextMap<Object>;  // asset name → object

struct AssetIndex {
  AssetObjects objects;
  bool is_virtual = false;        // "virtual"
  bool map_to_resources = false;  // "map_to_resources"
  bool operator==(const AssetIndex&) const = default;
};

Result<AssetIndex> parse_asset_index(std::string_view text);

// assets/indexes/<id>.json, brought onto disk when missing, of another length
// or (when repairing) of another digest, then read.
Result<AssetIndex> load_asset_index(const Launcher& launcher, const AssetIndexRef& index, bool repair,
                                    std::stop_token stop = {});

// "<first two characters>/<hash>", in the letter case of the index; Data
// "bad asset hash: {}" unless the hash is 40 hexadecimal digits.
Result<std::string> asset_object_path(const Object& object);

// One download into the object store per entry (shared hashes give equal items).
Result<std::vector<DownloadItem>> asset_object_downloads(const std::filesystem::path& data_dir,
                                                         const Endpoints& endpoints,
                                                         const AssetObjects& objects);
// The same downloads added to the end of a list being built, so that a long
// index does not stand in memory as a second array of items beside it. After
// a bad hash the list holds some of them; the caller drops it with the error.
Status append_asset_object_downloads(std::vector<DownloadItem>& list, const std::filesystem::path& data_dir,
                                     const Endpoints& endpoints, const AssetObjects& objects);
// The same, letting go of each entry as soon as its download is listed, for a
// caller that needs the objects no more: the index and the list then do not
// both stand in memory whole. The objects are left empty, also after a bad hash.
Status append_asset_object_downloads(std::vector<DownloadItem>& list, const std::filesystem::path& data_dir,
                                     const Endpoints& endpoints, AssetObjects&& objects);

// The copies the index asks for: assets/virtual/legacy when "virtual", then
// <game folder>/resources when "map_to_resources".
Status copy_legacy_assets(const std::filesystem::path& data_dir, const AssetIndex& index,
                          const std::filesystem::path& game_dir);

// Copies every object of the store to its asset name under the target; a
// file of the object's size already there counts as done.
Status copy_asset_objects(const std::filesystem::path& data_dir, const AssetObjects& objects,
                          const std::filesystem::path& target);

}  // namespace launcher_core::minecraft
