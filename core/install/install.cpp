/*
 * Carries an installation from an instance id to the merged version. install refuses a running
 * game, takes the install lock and hands over to install_locked, which gathers the version, the
 * asset index and the runtime manifest, turns them into one download list, fetches it and then
 * starts the local file work. Each stage needs the one before: the list cannot be built without
 * the three documents, and the file work reads what the download brought. An error at one stage
 * ends the run there.
 */
#include "core/install/install.h"

#include <exception>

#include "core/fs/paths.h"
#include "core/install/install_files.h"
#include "core/install/library_files.h"
#include "core/install/linked_instance.h"
#include "core/install/load_version.h"
#include "core/instances/instance_store.h"
#include "core/minecraft/assets.h"
#include "core/minecraft/java.h"
#include "core/net/download.h"
#include "core/sync/failure_policy.h"

namespace launcher_core::install {

namespace fs = std::filesystem;
using minecraft::Version;

namespace {

// The progress function may be empty, so stage reports go through this check instead of calling it
// directly.
void report(const ProgressFn& progress, JobStage stage) {
  if (progress) progress(stage, 0, 0);
}

// `more` is taken by value and emptied item by item, so callers move their list in and must not
// use it afterwards.
void append(std::vector<DownloadItem>& list, std::vector<DownloadItem> more) {
  list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// In a fixed order: runtime files, client jar, libraries with their natives,
// log configuration, installer libraries, asset objects. The index keeps its
// objects only when the file work copies them into an older layout.
Result<std::vector<DownloadItem>> download_list(const Launcher& launcher, const Instance& instance,
                                                const LoadedVersion& loaded, minecraft::AssetIndex& index,
                                                const fs::path& runtime_folder,
                                                const minecraft::RuntimeManifest& runtime) {
  const fs::path& data = launcher.data_dir();
  const Endpoints& endpoints = launcher.endpoints();
  const Version& version = loaded.version;

  LC_TRY_ASSIGN(std::vector<DownloadItem> list,
                minecraft::runtime_file_downloads(runtime_folder, endpoints, runtime));

  const auto& client = version.downloads.client;
  LC_TRY_ASSIGN(const fs::path version_folder, version_dir(data, instance.minecraft));
  // The jar lies in the folder of the game version, not of the loader or the instance, so all
  // instances on that game version share one copy.
  list.push_back({client.size, endpoints.route(client.url), version_folder / "client.jar", client.sha1});

  // The final `true` leaves out libraries whose rules do not apply here; the installer libraries
  // further down are listed without that filter.
  LC_TRY_ASSIGN(auto libraries, library_downloads(data, endpoints, version.libraries, true));
  append(list, std::move(libraries));

  if (version.logging && version.logging->client) {
    const auto& file = version.logging->client->file;
    // The id comes from the version document and becomes a file name, so it has to pass as a
    // single path segment before it is joined to the folder.
    LC_TRY_ASSIGN(const std::string name, safe_segment(file.id));
    list.push_back({file.size, endpoints.route(file.url), data / "assets" / "log_configs" / name, file.sha1});
  }

  if (loaded.patching) {
    LC_TRY_ASSIGN(auto extra, patching_library_downloads(data, endpoints, loaded.patching->libraries));
    append(list, std::move(extra));
  }

  // After the list only the older layouts read the objects again; an index
  // without them lets go of each object as soon as its download is listed.
  if (index.is_virtual || index.map_to_resources) {
    LC_TRY(minecraft::append_asset_object_downloads(list, data, endpoints, index.objects));
  } else {
    // From here on index.objects must not be relied on, although the index itself still travels on
    // to the file work. This is why `index` is taken by non-const reference.
    LC_TRY(minecraft::append_asset_object_downloads(list, data, endpoints, std::move(index.objects)));
  }
  return list;
}

// Everything after the lock is held; the caller's guard releases it on
// every way out.
Result<Version> install_locked(const Launcher& launcher, const AccountServices& services, Instance instance,
                               const ProgressFn& progress, bool repair, std::stop_token stop) {
  if (instance.remote) {
    // The refreshed record replaces the one read by install, so this has to come before
    // load_version, which takes the game version and the loader from it.
    LC_TRY_ASSIGN(instance, update_linked_instance(launcher, services, instance, progress, repair, stop));
  }
  LC_TRY_ASSIGN(LoadedVersion loaded, load_version(launcher, instance, repair, stop));
  LC_TRY_ASSIGN(minecraft::AssetIndex index,
                minecraft::load_asset_index(launcher, loaded.version.asset_index, repair, stop));

  // The component chosen by the merged version decides both the manifest to fetch and the runtime
  // folder to fill; the file work derives it again from the same version.
  const std::string component = minecraft::runtime_component(loaded.version);
  LC_TRY_ASSIGN(const fs::path runtime_manifest_path,
                minecraft::fetch_runtime_manifest(launcher, component, repair, stop));
  LC_TRY_ASSIGN(const minecraft::RuntimeManifest runtime,
                minecraft::read_runtime_manifest(runtime_manifest_path));
  LC_TRY_ASSIGN(const fs::path runtime_folder, runtime_dir(launcher.data_dir(), component));

  LC_TRY_ASSIGN(std::vector<DownloadItem> list,
                download_list(launcher, instance, loaded, index, runtime_folder, runtime));
  // The file work starts only after the whole list has succeeded. A failed or stopped download
  // returns here, before the instance could be marked as installed.
  LC_TRY(download_all(launcher.client(), std::move(list), repair, progress, stop));
  report(progress, JobStage::Finishing);

  // The file work is not interruptible, and it keeps the lock until it has
  // ended so that no other installation or clean-up overlaps it.
  return answer_exceptions_as_io([&] {
    // Only loaded.version is moved from; loaded.patching is a separate member and stays readable
    // in the same call.
    return install_files_task(launcher, instance, std::move(loaded.version), loaded.patching, index, repair,
                              stop);
  });
}

}  // namespace

Result<Version> install(const Launcher& launcher, const AccountServices& services,
                        std::string_view instance_id, const ProgressFn& progress, bool repair,
                        std::stop_token stop) {
  LC_TRY_ASSIGN(Instance instance, load_instance(launcher.data_dir(), instance_id));
  // A recorded process alone does not refuse the installation; it must still be alive. Checking
  // before the lock lets a refusal come at once instead of after a wait in the queue.
  if (instance.process && is_game_running(*instance.process)) return fail(ErrorKind::Running);

  // The guard is a local of this function, so the lock is held until install_locked has produced
  // its result, whether that is a version or an error.
  LC_TRY_ASSIGN(const FifoMutex::Guard guard,
                launcher.install_lock().lock(stop, [&] { report(progress, JobStage::Queued); }));
  report(progress, JobStage::Preparing);
  return install_locked(launcher, services, std::move(instance), progress, repair, stop);
}

Result<Version> install(const Launcher& launcher, std::string_view instance_id, const ProgressFn& progress,
                        bool repair, std::stop_token stop) {
  return install(launcher, AccountServices::system(), instance_id, progress, repair, stop);
}

Result<std::vector<DownloadItem>> patching_library_downloads(const fs::path& data_dir,
                                                             const Endpoints& endpoints,
                                                             std::span<const minecraft::Library> libraries) {
  return library_downloads(data_dir, endpoints, libraries, false);
}

}  // namespace launcher_core::install
