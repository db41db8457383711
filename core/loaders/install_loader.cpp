/*
 * Answers with a stored profile when one can be used and otherwise builds and stores a new one.
 * The loader kind picks the builder: Fabric and Quilt share one and differ only in the metadata
 * base, as Forge and NeoForge share the installer.
 */
#include "core/loaders/install_loader.h"

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/loaders/loader_folder.h"
#include "core/loaders/fabric_profile.h"
#include "core/loaders/forge_installer.h"
#include "core/loaders/loader_urls.h"

namespace launcher_core {

namespace {

// A missing file, a failed read and text that does not parse all give the same empty answer, which
// sends install_loader on to a build.
std::optional<Profile> stored_profile(const fs::path& file) {
  auto text = read_file(file);
  if (!text) return std::nullopt;
  auto profile = parse_profile(*text);
  if (!profile) return std::nullopt;
  return std::move(*profile);
}

Result<Profile> build_profile(const Launcher& launcher, std::string_view minecraft, const Loader& loader,
                              const fs::path& folder, std::stop_token stop) {
  // Dereferenced without a check, so the loader must have a version by the time this is called.
  const std::string& version = *loader.version;
  switch (loader.kind) {
    case LoaderKind::Fabric:
      return fabric_loader_profile(launcher, fabric_meta_base(launcher.endpoints()), minecraft, version, stop);
    case LoaderKind::Quilt:
      return fabric_loader_profile(launcher, quilt_meta_base(launcher.endpoints()), minecraft, version, stop);
    case LoaderKind::Forge:
    case LoaderKind::Neoforge:
      return forge_installer_profile(launcher, loader.kind, minecraft, version, folder, stop);
    case LoaderKind::Vanilla:
      break;
  }
  return fail(ErrorKind::Data, "vanilla has no loader profile");
}

}  // namespace

Result<std::optional<Profile>> install_loader(const Launcher& launcher, std::string_view minecraft,
                                              const Loader& loader, bool repair, std::stop_token stop) {
  using Answer = std::optional<Profile>;
  LC_TRY_ASSIGN(const std::optional<fs::path> folder, loader_version_dir(launcher.data_dir(), loader, minecraft));
  // An empty answer is a success, not an error: the caller goes on without a loader profile.
  if (!folder || loader.kind == LoaderKind::Vanilla) return Answer{};
  const fs::path file = *folder / "profile.json";
  if (!repair) {
    if (auto stored = stored_profile(file)) return Answer{std::move(*stored)};
  }
  // Built completely before the write, so an error or a cancel returns here and profile.json is
  // not touched.
  LC_TRY_ASSIGN(Profile profile, build_profile(launcher, minecraft, loader, *folder, stop));
  // A lost or torn profile is built again by the next install, so it is not worth a flush.
  LC_TRY(write_json_atomic(file, profile_to_json(profile), Flush::Skipped));
  return Answer{std::move(profile)};
}

}  // namespace launcher_core
