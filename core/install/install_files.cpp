/*
 * Turns downloaded files into an instance that can be started. install_files_task runs its steps
 * strictly in order and returns at the first failure, so the installed mark, written last, is
 * reached only when all the others succeeded. The Java runtime is finished first because the
 * loader steps are given its executable. The helpers find their folders again from the version and
 * the instance, so the runtime manifest must already be on disk.
 */
#include "core/install/install_files.h"

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/loaders/loader_folder.h"
#include "core/install/natives.h"
#include "core/instances/instance_store.h"
#include "core/loaders/processors.h"
#include "core/minecraft/java.h"

namespace launcher_core::install {

namespace fs = std::filesystem;

namespace {

Status finish_runtime(const fs::path& data, const minecraft::Version& version) {
  const std::string component = minecraft::runtime_component(version);
  LC_TRY_ASSIGN(const fs::path folder, runtime_dir(data, component));
  LC_TRY_ASSIGN(const fs::path manifest_path, minecraft::runtime_manifest_path(data, component));
  LC_TRY_ASSIGN(const minecraft::RuntimeManifest manifest, minecraft::read_runtime_manifest(manifest_path));
  return minecraft::finish_runtime_files(folder, manifest);
}

Status run_loader_steps(const fs::path& data, const Instance& instance, const minecraft::Version& version,
                        const Patching& patching, bool repair, std::stop_token stop) {
  LC_TRY_ASSIGN(const std::optional<fs::path> folder,
                loader_version_dir(data, instance.loader, instance.minecraft));
  // Without a loader folder there is nothing to run, which counts as success; Java is not even
  // looked up then.
  if (!folder) return {};
  LC_TRY_ASSIGN(const fs::path java, minecraft::java_executable(data, version));
  return run_processors(data, patching, instance.minecraft, *folder, java, repair, stop);
}

Status mark_installed(const fs::path& data, const Instance& instance) {
  // A repeated install or a repair of a marked instance leaves instance.json untouched.
  if (instance.installed) return {};
  LC_TRY_ASSIGN(const fs::path folder, instance_dir(data, instance.id));
  // Taken before the read and held until the save is done. If two writers both read first, the
  // later save would put back old values over the earlier one's change.
  const PathLock lock(folder / "instance.json");
  LC_TRY_ASSIGN(Instance fresh, load_instance(data, instance.id));
  fresh.installed = true;
  return save_instance(data, fresh);
}

}  // namespace

Result<minecraft::Version> install_files_task(const Launcher& launcher, const Instance& instance,
                                              minecraft::Version version,
                                              const std::optional<Patching>& patching,
                                              const minecraft::AssetIndex& index, bool repair,
                                              std::stop_token stop) {
  const fs::path& data = launcher.data_dir();
  LC_TRY(finish_runtime(data, version));

  LC_TRY_ASSIGN(const fs::path game, game_dir(data, instance.id));
  LC_TRY(create_folders(game));
  // A vanilla instance gets no mods folder.
  if (instance.loader.kind != LoaderKind::Vanilla) LC_TRY(create_folders(game / "mods"));

  LC_TRY_ASSIGN(const fs::path version_folder, version_dir(data, instance.minecraft));
  // The natives go under the game version's folder, so instances on the same game version share
  // them.
  LC_TRY(extract_natives(data, version, version_folder / "natives", repair));

  // This is the only step given the stop token; a stop requested during one of the others does not
  // cut it short.
  if (patching) LC_TRY(run_loader_steps(data, instance, version, *patching, repair, stop));
  LC_TRY(minecraft::copy_legacy_assets(data, index, game));
  LC_TRY(mark_installed(data, instance));
  return version;
}

}  // namespace launcher_core::install
