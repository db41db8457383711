/*
 * Turns an installer jar into a launch profile. forge_installer_profile works out the address,
 * gets the jar and parses its install document, whose shape decides the path: an older one goes to
 * legacy_installer_profile, which resolves the libraries itself, and a newer one to
 * read_installer_version, which also yields the patching steps. Both paths read from the same open
 * archive, so the jar has to be on disk and current before either begins.
 */
#include "core/loaders/forge_installer.h"

#include <fmt/format.h>

#include <atomic>

#include "core/loaders/fabric_profile.h"
#include "core/loaders/loader_urls.h"
#include "core/loaders/maven.h"
#include "core/net/download.h"
#include "core/net/requests.h"
#include "core/sync/ordered_tasks.h"
#include "core/text/replace.h"

namespace launcher_core {

namespace {

std::string https_only(std::string text) {
  return replace_all(std::move(text), "http://", "https://");
}

minecraft::Library plain_library(std::string name, std::string path, std::string sha1, std::string url) {
  minecraft::Library library;
  library.name = std::move(name);
  library.downloads.artifact =
      minecraft::Artifact{std::move(path), std::move(sha1), std::nullopt, std::move(url)};
  return library;
}

// Settles a library's address and digest from the cheapest source first: the loader's own jar
// needs neither, a listed checksum saves a request, then the library's repository is asked, and
// last the vendor's.
Result<minecraft::Library> resolve_legacy_library(const Launcher& launcher, const LegacyInstall& install,
                                                  const LegacyLibrary& library, std::stop_token stop) {
  LC_TRY_ASSIGN(std::string path, maven_path(library.name));
  // The loader's own jar came out of the installer; there is nothing to fetch.
  if (library.name == install.path) return plain_library(library.name, std::move(path), {}, {});

  // Our own table's vendor base is used as it is: only addresses written in
  // old documents still name plain http.
  const std::string& vendor = launcher.endpoints().libraries;
  const std::string base = library.url ? https_only(std::string(without_trailing_slashes(*library.url)))
                                       : std::string(without_trailing_slashes(vendor));
  std::string address = fmt::format("{}/{}", base, path);
  // The first checksum listed becomes the digest, and no request is made for this library.
  if (!library.checksums.empty()) {
    return plain_library(library.name, std::move(path), library.checksums.front(), std::move(address));
  }
  auto digest = get_sha1(launcher.client(), launcher.endpoints().route(address), stop);
  // Only a missing file leads to the second try. Other failures, such as a cancel, are returned as
  // they are, so a passing network fault does not change where the library comes from.
  if (!digest && digest.error().kind() == ErrorKind::NotFound) {
    // Old repositories lost many of these files; the vendor's keeps them.
    address = fmt::format("{}/{}", vendor, path);
    digest = get_sha1(launcher.client(), launcher.endpoints().route(address), stop);
  }
  if (!digest) return fail(std::move(digest).error());
  return plain_library(library.name, std::move(path), std::move(*digest), std::move(address));
}

}  // namespace

// Forge names its versions by game and loader together, so 1.20.1 with 47.2.0 gives
// "1.20.1-47.2.0". NeoForge uses that form for 1.20.1 alone; for other game versions the loader
// version stands by itself.
std::string forge_installer_url(const Endpoints& endpoints, LoaderKind kind, std::string_view minecraft,
                                std::string_view loader_version) {
  const std::string maven_version = fmt::format("{}-{}", minecraft, loader_version);
  if (kind == LoaderKind::Forge) {
    return installer_url(endpoints.forge_maven, "net/minecraftforge/forge", maven_version);
  }
  // NeoForge's releases for 1.20.1 are published under the old Forge name.
  if (minecraft == "1.20.1") {
    return installer_url(neoforge_releases(endpoints), "net/neoforged/forge", maven_version);
  }
  return installer_url(neoforge_releases(endpoints), "net/neoforged/neoforge", loader_version);
}

Result<Profile> legacy_installer_profile(const Launcher& launcher, const LegacyProfile& legacy,
                                         const ZipArchive& archive, std::stop_token stop) {
  LC_TRY_ASSIGN(const std::filesystem::path target,
                coordinate_file(launcher.data_dir() / "libraries", legacy.install.path));
  LC_TRY_ASSIGN(const ArchiveEntry entry, archive.find(legacy.install.file_path));
  // The jar is written out here because resolve_legacy_library gives the entry with this same name
  // an empty address and digest, leaving nothing to download it by.
  LC_TRY(archive.extract(entry, target.parent_path(), target.filename().string()));

  std::vector<LegacyLibrary> client;
  for (const auto& library : legacy.version_info.libraries) {
    // A library that does not state clientreq is kept; only an explicit false drops it.
    if (library.clientreq.value_or(true)) client.push_back(library);
  }
  LC_TRY_ASSIGN(std::vector<minecraft::Library> libraries,
                run_ordered(
                    client, kLibraryLookups,
                    [&](const LegacyLibrary& library, std::stop_token task_stop) {
                      return resolve_legacy_library(launcher, legacy.install, library, task_stop);
                    },
                    stop));
  Profile profile;
  profile.main_class = legacy.version_info.main_class;
  profile.minecraft_arguments = legacy.version_info.minecraft_arguments;
  profile.libraries = std::move(libraries);
  return profile;
}

Result<Profile> forge_installer_profile(const Launcher& launcher, LoaderKind kind, std::string_view minecraft,
                                        std::string_view loader_version, const std::filesystem::path& folder,
                                        std::stop_token stop) {
  const std::string address = forge_installer_url(launcher.endpoints(), kind, minecraft, loader_version);
  const std::string routed = launcher.endpoints().route(address);
  // Asked for on every call, even when the jar is already there, because the digest is what the
  // file on disk is compared with. Without an answer from the repository the call fails.
  LC_TRY_ASSIGN(std::string digest, get_sha1(launcher.client(), routed, stop));
  // The repository lists no size; the engine bounds the body by the document
  // limit, several times the largest installer (about ten megabytes).
  const DownloadItem item{std::nullopt, routed, folder / "installer.jar", std::move(digest)};
  if (!is_file_current(item, true)) {
    // download_file needs a counter to add to, but nothing here reads it, so this download reports
    // no progress of its own.
    std::atomic<std::uint64_t> received{0};
    LC_TRY(download_file(launcher.client(), item, received, stop));
  }

  LC_TRY_ASSIGN(const ZipArchive archive, ZipArchive::open(item.path));
  LC_TRY_ASSIGN(const std::string document, archive.read_entry("install_profile.json"));
  LC_TRY_ASSIGN(InstallProfile install, parse_install_profile(document));
  // The pointer refers into install, so the older shape is used in place; the newer one is moved
  // out further down, once this branch has been ruled out.
  if (auto* legacy = std::get_if<LegacyProfile>(&install)) {
    return legacy_installer_profile(launcher, *legacy, archive, stop);
  }
  LC_TRY_ASSIGN(auto read, read_installer_version(launcher.data_dir(), folder,
                                                  std::get<ModernProfile>(std::move(install)), archive));
  // These names refer to the parts of read, so the moves below empty it and copy nothing.
  auto& [version, patching] = read;
  Profile profile;
  profile.main_class = std::move(version.main_class);
  profile.minecraft_arguments = std::move(version.minecraft_arguments);
  profile.arguments = std::move(version.arguments);
  profile.libraries = std::move(version.libraries);
  profile.patching = std::move(patching);
  return profile;
}

}  // namespace launcher_core
