/*
 * Prunes the shared folders of the data folder down to what the instances still use. clean_up()
 * takes the install lock, gathers the paths each instance needs into one KeepSets, and passes that
 * to clean_up_task(), which does the pruning. Gathering is complete before pruning starts, so an
 * instance that cannot be read, or a running game, ends the work with no folder pruned. The
 * gathered paths must match those the installation writes, because a path missing from the sets
 * counts as unused.
 */
#include "core/install/cleanup.h"

#include <fmt/format.h>

#include "core/fs/paths.h"
#include "core/install/library_files.h"
#include "core/install/load_version.h"
#include "core/instances/albums.h"
#include "core/instances/instance_store.h"
#include "core/loaders/loader_folder.h"
#include "core/loaders/maven.h"
#include "core/minecraft/assets.h"
#include "core/minecraft/java.h"
#include "core/minecraft/rules.h"
#include "core/sync/failure_policy.h"

namespace launcher_core::install {

namespace fs = std::filesystem;

namespace {

using minecraft::Library;

// The same libraries the installation fetches: the version's where their
// rules allow, the installer's whatever their rules.
Status keep_library_files(const fs::path& data, const LoadedVersion& loaded, PathSet& keep) {
  const auto keep_libraries = [&](const std::vector<Library>& libraries, bool only_applicable) -> Status {
    for (const auto& library : libraries) {
      // A library left out here can still be kept through another instance, as all instances add
      // to the same set.
      if (only_applicable && !minecraft::library_applies(library)) continue;
      for (const auto* artifact : library_artifacts(library)) {
        if (!artifact->path) continue;
        LC_TRY_ASSIGN(fs::path file, library_file(data, *artifact->path));
        keep.insert(std::move(file));
      }
    }
    return {};
  };
  LC_TRY(keep_libraries(loaded.version.libraries, true));
  if (!loaded.patching) return {};
  LC_TRY(keep_libraries(loaded.patching->libraries, false));
  // Patching also refers to files by coordinate alone, outside its library list. They are added
  // here so that pruning does not take them for leftovers.
  for (const std::string_view name : patching_library_names(*loaded.patching)) {
    LC_TRY_ASSIGN(fs::path file, coordinate_file(data / "libraries", name));
    keep.insert(std::move(file));
  }
  return {};
}

// Adds to sets shared by all instances, so a file used by two of them is held once. An error
// leaves the sets half filled, and the caller must then not prune with them.
Status keep_instance_files(const Launcher& launcher, const Instance& instance, KeepSets& keep,
                           std::stop_token stop) {
  const fs::path& data = launcher.data_dir();
  LC_TRY_ASSIGN(const LoadedVersion loaded, load_version(launcher, instance, false, stop));
  LC_TRY(keep_library_files(data, loaded, keep.library_files));

  LC_TRY_ASSIGN(fs::path version_folder, version_dir(data, instance.minecraft));
  keep.version_folders.insert(std::move(version_folder));
  LC_TRY_ASSIGN(std::optional<fs::path> loader_folder,
                loader_version_dir(data, instance.loader, instance.minecraft));
  // The loader's folder, when there is one, joins the game version's in the same set, since both
  // are checked against the versions folder.
  if (loader_folder) keep.version_folders.insert(std::move(*loader_folder));

  const auto component = minecraft::runtime_component(loaded.version);
  LC_TRY_ASSIGN(const fs::path runtime, runtime_dir(data, component));
  LC_TRY_ASSIGN(fs::path runtime_manifest, minecraft::runtime_manifest_path(data, component));
  // The runtime and its manifest are separate entries, so each has to be named to survive.
  keep.runtime_entries.insert(runtime);
  keep.runtime_entries.insert(std::move(runtime_manifest));

  LC_TRY_ASSIGN(const minecraft::AssetIndex index,
                minecraft::load_asset_index(launcher, loaded.version.asset_index, false, stop));
  // This path is built by hand and has to agree with where the index is stored: the id 17 gives
  // assets/indexes/17.json.
  keep.index_files.insert(data / "assets" / "indexes" /
                          fmt::format("{}.json", loaded.version.asset_index.id));
  // The download list is used for its target paths only; nothing is fetched from it here.
  LC_TRY_ASSIGN(auto objects, minecraft::asset_object_downloads(data, launcher.endpoints(), index.objects));
  for (auto& item : objects) keep.object_files.insert(std::move(item.path));
  return {};
}

}  // namespace

Result<std::uint64_t> clean_up(const Launcher& launcher, std::stop_token stop) {
  // Held until the function returns, so that nothing taking the same lock can add files between
  // gathering and pruning.
  LC_TRY_ASSIGN(const FifoMutex::Guard guard, launcher.install_lock().lock(stop));
  KeepSets keep;
  for (const Instance& instance : list_instances(launcher.data_dir())) {
    if (instance.process && is_game_running(*instance.process)) return fail(ErrorKind::Running);
    LC_TRY(keep_instance_files(launcher, instance, keep, stop));
  }
  return answer_exceptions_as_io([&] { return clean_up_task(launcher, keep, stop); });
}

void spawn_clean_up(const Launcher& launcher) {
  // The task holds its own copy of the launcher, as it may run after the caller's reference is
  // gone. Its result is dropped, so a failure goes unreported.
  launcher.background().start([launcher](std::stop_token stop) { (void)clean_up(launcher, stop); });
}

Result<std::uint64_t> clean_up_task(const Launcher& launcher, const KeepSets& keep, std::stop_token stop) {
  const fs::path& data = launcher.data_dir();
  std::uint64_t freed = prune_tree(data / "libraries", keep.library_files, stop);
  freed += prune_tree(data / "assets" / "objects", keep.object_files, stop);
  freed += prune_entries(data / "assets" / "indexes", keep.index_files, stop);
  freed += prune_entries(data / "versions", keep.version_folders, stop);
  freed += prune_entries(data / "runtimes", keep.runtime_entries, stop);
  // The prune calls return just a number, so a stop during them is noticed here. What they removed
  // by then stays removed, and the sum is not reported.
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);

  LC_TRY_ASSIGN(const std::vector<Album> albums, list_albums(data));
  PathSet thumbnails;
  // Keeps one thumbnail entry for each album that still exists; entries of deleted albums are in
  // no set and get pruned.
  for (const Album& album : albums) {
    LC_TRY_ASSIGN(fs::path folder, thumbnail_path(data, album.id));
    thumbnails.insert(std::move(folder));
  }
  freed += prune_entries(data / "cache" / "thumbnails", thumbnails);
  return freed;
}

// The views point into the strings of the given patching, which must outlive them. Names may
// repeat; the caller's path set absorbs that.
std::vector<std::string_view> patching_library_names(const Patching& patching) {
  std::vector<std::string_view> names;
  for (const auto& [key, value] : patching.data) {
    if (const auto name = strip_brackets(value)) names.push_back(*name);
  }
  for (const auto& processor : patching.processors) {
    // The jar and the classpath are bare coordinates and are taken as they are. Arguments and
    // output keys name a file only when bracketed, and other text in them is passed over.
    names.push_back(processor.jar);
    names.insert(names.end(), processor.classpath.begin(), processor.classpath.end());
    for (const auto& arg : processor.args) {
      if (const auto name = strip_brackets(arg)) names.push_back(*name);
    }
    for (const auto& [key, value] : processor.outputs) {
      if (const auto name = strip_brackets(key)) names.push_back(*name);
    }
  }
  return names;
}

// "[a:b:1]" has 7 characters and gives the 5 between the brackets, "a:b:1"; "[]" gives an empty
// view, not nullopt. The size test comes first because front() and back() need a character, and it
// keeps a lone bracket from counting as both ends.
std::optional<std::string_view> strip_brackets(std::string_view text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  return text.substr(1, text.size() - 2);
}

}  // namespace launcher_core::install
