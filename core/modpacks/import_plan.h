#pragma once
// What one import source (a pack archive or another launcher's instance
// folder) asks the import to create.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/loaders/loader_kind.h"
#include "core/modpacks/pack_formats.h"

namespace launcher_core {

// One file of a Modrinth pack to fetch. The path is the pack's own text, not
// yet checked: the import checks it when it joins it under the game folder.
struct PackDownload {
  std::optional<std::uint64_t> size;
  std::string path;
  std::string url;
  std::string hash;
  bool operator==(const PackDownload&) const = default;
};

// Override files unpacked from an archive: the entries under each prefix in
// turn, so a later prefix wins over an earlier one.
struct ArchiveOverrides {
  std::filesystem::path path;
  std::vector<std::string> prefixes;
  bool operator==(const ArchiveOverrides&) const = default;
};

// Another launcher's game folder, copied whole.
struct FolderOverrides {
  std::filesystem::path path;
  bool operator==(const FolderOverrides&) const = default;
};

using OverrideSource = std::variant<ArchiveOverrides, FolderOverrides>;

struct ImportPlan {
  std::string name;
  std::string minecraft;
  LoaderKind loader = LoaderKind::Vanilla;
  std::optional<std::string> loader_version;
  std::vector<PackDownload> downloads;
  std::vector<CurseFile> curse_files;
  OverrideSource source;
  // Only folder imports carry a picture for the instance's icon.
  std::optional<std::filesystem::path> icon;
};

}  // namespace launcher_core
