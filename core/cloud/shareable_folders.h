#pragma once
// What of an instance's game folder a creator can publish: the top-level
// names never shared, the ones chosen by default, and the one walk that turns
// a chosen name into files, for the publish tab and for publishing alike.

#include <array>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/launcher.h"

namespace launcher_core {

// Compared as whole names, case and all.
inline constexpr std::array<std::string_view, 9> unshared_names{
    "screenshots", "logs",      "crash-reports",       ".fabric",       ".mixin.out",
    ".cache",      "downloads", "launcher-errors.log", "usercache.json"};

// Ticked for an instance that was never published.
inline constexpr std::array<std::string_view, 8> default_shared_folders{
    "mods", "config", "resourcepacks", "shaderpacks", "kubejs", "scripts", "defaultconfigs", "datapacks"};

bool is_unshared_name(std::string_view name);
bool is_default_shared_folder(std::string_view name);

struct WalkedFile {
  // From the game folder, "/"-separated, beginning with the top-level name.
  std::string relative;
  std::filesystem::path path;
  // The same names as `relative` with their bytes as on disk (`relative`
  // replaces what is not UTF-8): the path to open below the folder that
  // holds the walk's starting name, so that no link on the way is followed.
  std::filesystem::path below = {};
};

// Appends the files under `path` (whose relative name is `relative`), depth
// first in listing order. Links, devices and pipes add nothing, nor do files
// ending in ".disabled" and, inside a walked folder, hidden names. Io when
// `path` or a folder's listing cannot be read; `out` keeps what came before.
Status walk_files(const std::filesystem::path& path, const std::string& relative,
                  std::vector<WalkedFile>& out);

// The current sizes, links followed; a file that cannot be sized counts 0.
std::uint64_t total_size(const std::vector<WalkedFile>& files);

// The default folders first, then every other name; within each group by
// Unicode lower case, byte by byte.
bool shareable_order(std::string_view a, std::string_view b);

struct ShareableFolder {
  std::string name;
  std::uint64_t size = 0;
  bool included = false;
};

// The top-level entries of the instance's game folder that would publish at
// least one file, sized, ticked by the publication's folders or else by the
// defaults, in shareable_order. Changes nothing on disk.
Result<std::vector<ShareableFolder>> shareable_folders(const Launcher& launcher, std::string_view id);

// [{name, size, included}, ...] with the keys in that order.
nlohmann::ordered_json shareable_folders_to_json(const std::vector<ShareableFolder>& folders);

}  // namespace launcher_core
