#pragma once
// What is read out of a Forge or NeoForge installer: install_profile.json in
// its two shapes, the version document a newer installer carries, and the
// files it copies to disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/fs/zip_archive.h"
#include "core/loaders/profile.h"
#include "core/minecraft/version.h"

namespace launcher_core {

// Newer installers: processor steps to run after the download.
struct ModernProfile {
  // The version document's entry name; none means "/version.json".
  std::optional<std::string> json;
  // Each variable's client-side value (the server side is never used).
  minecraft::TextMap<std::string> data;
  std::vector<Processor> processors;
  std::vector<minecraft::Library> libraries;
  bool operator==(const ModernProfile&) const = default;
};

struct LegacyInstall {
  std::string path;       // the loader library's coordinate
  std::string file_path;  // the installer entry holding it
  bool operator==(const LegacyInstall&) const = default;
};

struct LegacyLibrary {
  std::string name;
  std::optional<std::string> url;
  std::optional<bool> clientreq;
  std::vector<std::string> checksums;
  bool operator==(const LegacyLibrary&) const = default;
};

struct LegacyVersion {
  std::string main_class;
  std::string minecraft_arguments;
  std::vector<LegacyLibrary> libraries;
  bool operator==(const LegacyVersion&) const = default;
};

// Older installers: the loader's own jar and a version description.
struct LegacyProfile {
  LegacyInstall install;
  LegacyVersion version_info;
  bool operator==(const LegacyProfile&) const = default;
};

using InstallProfile = std::variant<ModernProfile, LegacyProfile>;

// The version document inside a newer installer.
struct LoaderVersion {
  std::string main_class;
  std::optional<std::string> minecraft_arguments;
  minecraft::Arguments arguments;
  std::vector<minecraft::Library> libraries;
  bool operator==(const LoaderVersion&) const = default;
};

// A document that reads as both shapes is a ModernProfile; one that reads as
// neither fails with "data did not match any variant of untagged enum InstallProfile".
Result<InstallProfile> parse_install_profile(std::string_view bytes);
Result<LoaderVersion> parse_loader_version(std::string_view bytes);

// The entry name of the version document: json or "/version.json", leading "/" removed.
std::string version_entry_name(const ModernProfile& profile);

// What a newer installer leaves to do: client values, client-side steps, libraries.
Patching patching_of(ModernProfile profile);

// Where an installer entry goes: data/<rest> under the version folder,
// maven/<rest> under the libraries folder, none for anything else. Data when
// the rest has an unsafe segment.
Result<std::optional<std::filesystem::path>> installer_entry_target(std::string_view name,
                                                                    const std::filesystem::path& data_folder,
                                                                    const std::filesystem::path& version_folder);

// Reads the version document (before anything is written), copies every data/
// and maven/ entry to disk in archive order, and builds the Patching.
Result<std::pair<LoaderVersion, Patching>> read_installer_version(const std::filesystem::path& data_folder,
                                                                  const std::filesystem::path& version_folder,
                                                                  ModernProfile profile,
                                                                  const ZipArchive& archive);

}  // namespace launcher_core
