/*
 * Produces the version that the rest of the installation works from. load_version makes sure the
 * version document is on disk, parses it, asks install_loader for a profile and lets
 * merge_loader_profile lay that over the document. The merge happens in memory only; version.json
 * keeps the game's own content, so instances with different loaders can share it.
 */
#include "core/install/load_version.h"

#include <atomic>
#include <string>
#include <unordered_set>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/loaders/install_loader.h"
#include "core/loaders/maven.h"
#include "core/minecraft/manifest.h"
#include "core/net/download.h"

namespace launcher_core::install {

namespace fs = std::filesystem;
using minecraft::Version;

namespace {

// Brings the document onto disk unless a plain install may use the copy it has.
Status fetch_version_document(const Launcher& launcher, const Instance& instance, const fs::path& path,
                              bool repair, std::stop_token stop) {
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as absent instead of throwing, and
  // the document is then fetched.
  if (!repair && fs::exists(fs::status(path, ec))) return {};
  LC_TRY_ASSIGN(const minecraft::Manifest manifest, minecraft::load_version_manifest(launcher, stop));
  LC_TRY_ASSIGN(const minecraft::VersionEntry* entry,
                minecraft::find_game_version(manifest.versions, instance.minecraft));
  // The size is left empty, so the SHA-1 from the manifest is what identifies the right content.
  const DownloadItem item{std::nullopt, launcher.endpoints().route(entry->url), path, entry->sha1};
  if (is_file_current(item, true)) return {};
  // download_file needs a counter to add to, but nothing reads this one, so the document does not
  // show up in the progress.
  std::atomic<std::uint64_t> received{0};
  return download_file(launcher.client(), item, received, stop);
}

}  // namespace

Result<LoadedVersion> load_version(const Launcher& launcher, const Instance& instance, bool repair,
                                   std::stop_token stop) {
  LC_TRY_ASSIGN(const fs::path folder, version_dir(launcher.data_dir(), instance.minecraft));
  const fs::path path = folder / "version.json";
  LC_TRY(fetch_version_document(launcher, instance, path, repair, stop));
  LC_TRY_ASSIGN(const std::string text, read_file(path));
  LC_TRY_ASSIGN(Version version, minecraft::parse_version(text));
  LC_TRY_ASSIGN(std::optional<Profile> profile,
                install_loader(launcher, instance.minecraft, instance.loader, repair, stop));
  // No profile means the game's own document is the whole answer, with no installer steps.
  if (!profile) return LoadedVersion{std::move(version), std::nullopt};
  Version merged = merge_loader_profile(std::move(version), *profile);
  // The patching is moved out only now, after the merge has read the profile.
  return LoadedVersion{std::move(merged), std::move(profile->patching)};
}

Version merge_loader_profile(Version version, const Profile& profile) {
  std::unordered_set<std::string> replaced;
  // Keys leave out the library's version, so a profile's "org.ow2.asm:asm:9.6" displaces the
  // game's "org.ow2.asm:asm:9.3" and the two do not end up side by side.
  for (const auto& library : profile.libraries) replaced.insert(maven_key(library));

  std::vector<minecraft::Library> libraries = profile.libraries;
  for (auto& library : version.libraries) {
    // Entries are moved out one by one, which is fine because the old list is replaced as a whole
    // right after the loop.
    if (!replaced.contains(maven_key(library))) libraries.push_back(std::move(library));
  }
  version.libraries = std::move(libraries);

  auto& args = version.arguments;
  args.game.insert(args.game.end(), profile.arguments.game.begin(), profile.arguments.game.end());
  args.jvm.insert(args.jvm.end(), profile.arguments.jvm.begin(), profile.arguments.jvm.end());
  version.main_class = profile.main_class;
  if (profile.minecraft_arguments) version.minecraft_arguments = profile.minecraft_arguments;
  return version;
}

}  // namespace launcher_core::install
