/*
 * Decides what kind of source a path is and builds the matching ImportPlan. A directory goes
 * straight to read_instance_folder; anything else is opened as an archive and probed for the known
 * documents, each of which has its own plan builder. Archive plans do not unpack anything: they
 * carry the archive's path and the entry prefixes under which its override files lie. Modrinth
 * files become downloads here through pack_downloads, while CurseForge files stay project and file
 * numbers in the plan.
 */
#include "core/modpacks/read_pack.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/fs/zip_archive.h"
#include "core/modpacks/download_hosts.h"
#include "core/modpacks/instance_folder.h"
#include "core/modpacks/loader_tags.h"
#include "core/modpacks/prism_instance.h"

namespace launcher_core {

namespace {

namespace fs = std::filesystem;

// The first of these present names the loader.
constexpr std::array kModrinthLoaderKeys{
    LoaderName{"fabric-loader", LoaderKind::Fabric},
    LoaderName{"quilt-loader", LoaderKind::Quilt},
    LoaderName{"neoforge", LoaderKind::Neoforge},
    LoaderName{"forge", LoaderKind::Forge},
};

constexpr std::string_view kPrismPackName = "mmc-pack.json";

// The game and the loader sit side by side in `dependencies`:
// {"minecraft":"1.20.1","forge":"47.2.0"} gives the game 1.20.1 and Forge 47.2.0. Without a known
// loader key the plan keeps its default loader fields.
Result<ImportPlan> modrinth_plan(const fs::path& path, const ModrinthIndex& index) {
  const auto minecraft = index.dependencies.find("minecraft");
  if (minecraft == index.dependencies.end()) return fail(ErrorKind::UnknownPack);
  ImportPlan plan;
  plan.name = index.name;
  plan.minecraft = minecraft->second;
  for (const auto& [key, kind] : kModrinthLoaderKeys) {
    const auto found = index.dependencies.find(key);
    if (found == index.dependencies.end()) continue;
    plan.loader = kind;
    plan.loader_version = found->second;
    break;
  }
  // One file that pack_downloads refuses fails the whole plan.
  LC_TRY_ASSIGN(plan.downloads, pack_downloads(index.files));
  plan.source = ArchiveOverrides{path, {"overrides/", "client-overrides/"}};
  return plan;
}

// Brings the manifest's folder name to the form of an entry prefix: "/overrides//" becomes
// "overrides/". The closing slash matters, as bare "overrides" would also be the start of
// "overrides-old/a.txt".
std::string curse_prefix(std::string_view overrides) {
  while (overrides.starts_with('/')) overrides.remove_prefix(1);
  while (overrides.ends_with('/')) overrides.remove_suffix(1);
  return std::string(overrides) + "/";
}

ImportPlan curse_plan(const fs::path& path, CurseManifest manifest) {
  ImportPlan plan;
  plan.name = std::move(manifest.name);
  plan.minecraft = std::move(manifest.minecraft.version);
  std::optional<std::string> tag;
  if (!manifest.minecraft.mod_loaders.empty()) tag = manifest.minecraft.mod_loaders.front().id;
  // The tag is read against the game version, so plan.minecraft has to be set before this call.
  // Only the first listed loader counts, and an empty list passes no tag.
  std::tie(plan.loader, plan.loader_version) = parse_loader_tag(tag, plan.minecraft);
  plan.curse_files = std::move(manifest.files);
  plan.source = ArchiveOverrides{path, {curse_prefix(manifest.overrides)}};
  return plan;
}

// {p} of the first entry named "{p}mmc-pack.json", or none.
Result<std::optional<std::string>> prism_folder(const ZipArchive& archive) {
  // "My Pack/mmc-pack.json" gives "My Pack/", and a document at the root gives an empty string,
  // which still counts as found. The order of the entries in the archive decides between several.
  LC_TRY_ASSIGN(const std::vector<std::string> names, archive.entry_names());
  for (const std::string& name : names) {
    if (name.ends_with(kPrismPackName))
      return std::optional(name.substr(0, name.size() - kPrismPackName.size()));
  }
  return std::optional<std::string>{};
}

// `p` is put before each name as it stands, so it has to bring its own closing slash. "My Pack/"
// has one slash and passes, "a/b/" has two and is refused.
Result<ImportPlan> prism_archive_plan(const fs::path& path, const ZipArchive& archive, const std::string& p) {
  // An instance folder nested deeper than one level is not an instance export.
  if (std::ranges::count(p, '/') >= 2) return fail(ErrorKind::UnknownPack);
  LC_TRY_ASSIGN(const std::string pack, archive.read_text(p + std::string(kPrismPackName)));
  LC_TRY_ASSIGN(const auto components, parse_prism_pack(pack));
  // A missing or unreadable instance.cfg does not stop the import; the plan just gets an empty
  // name.
  const std::string cfg = archive.read_text(p + "instance.cfg").value_or(std::string());
  return read_prism_instance(components, cfg, ArchiveOverrides{path, {p + ".minecraft/", p + "minecraft/"}});
}

}  // namespace

Result<std::vector<PackDownload>> pack_downloads(const std::vector<ModrinthFile>& files) {
  std::vector<PackDownload> downloads;
  for (const ModrinthFile& file : files) {
    // This test comes before the address and hash checks, so a file the client does not use cannot
    // fail the pack. A file with no "client" entry, or with any other word there, is kept.
    if (const auto client = file.env.find("client");
        client != file.env.end() && client->second == "unsupported") {
      continue;
    }
    const auto url =
        std::ranges::find_if(file.downloads, [](const std::string& u) { return is_allowed_download_url(u); });
    if (url == file.downloads.end()) return fail(ErrorKind::Data, file.path);
    auto hash = file.hashes.find("sha1");
    if (hash == file.hashes.end()) hash = file.hashes.find("sha512");
    if (hash == file.hashes.end()) return fail(ErrorKind::Integrity, file.path);
    // The digest is stored without the name of its algorithm.
    downloads.push_back({file.file_size, file.path, *url, hash->second});
  }
  return downloads;
}

Result<ImportPlan> read_pack(const fs::path& path) {
  std::error_code ec;
  // An error from is_directory reads as "not a directory", so the path goes on to
  // ZipArchive::open, which reports the failure.
  if (fs::is_directory(path, ec)) return read_instance_folder(path);

  auto opened = ZipArchive::open(path);
  if (!opened) {
    if (opened.error().kind() == ErrorKind::Io) return fail(std::move(opened).error());
    return fail(ErrorKind::UnknownPack);
  }
  const ZipArchive& archive = *opened;

  // A damaged document is not reported: the next known document is tried.
  if (auto text = archive.read_text("modrinth.index.json")) {
    // Only a parse failure falls through. Once the index parses, the result of modrinth_plan is
    // final, so an index without "minecraft" ends in UnknownPack even if a manifest.json is
    // present.
    if (auto index = parse_modrinth_index(*text)) return modrinth_plan(path, *index);
  }
  if (auto text = archive.read_text("manifest.json")) {
    if (auto manifest = parse_curse_manifest(*text)) return curse_plan(path, std::move(*manifest));
  }
  LC_TRY_ASSIGN(const auto prefix, prism_folder(archive));
  if (prefix) return prism_archive_plan(path, archive, *prefix);
  return fail(ErrorKind::UnknownPack);
}

}  // namespace launcher_core
