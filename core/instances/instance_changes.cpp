#include "core/instances/instance_changes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/fs/change_steps.h"
#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/fs/rename_no_replace.h"
#include "core/instances/instance_names.h"
#include "core/instances/instance_store.h"
#include "core/instances/transient_folders.h"
#include "core/loaders/loader_versions.h"
#include "core/minecraft/manifest.h"

namespace launcher_core {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMinMemoryMb = 1024;
// Each lost race means the name was taken in between and the next look
// skips it; this bound only stops a folder that refuses every move.
constexpr int kMaxFolderClaims = 64;

// UnsupportedVersion carrying the id unless the vendor's version list has it.
Status require_listed_game_version(const Launcher& launcher, const std::string& minecraft) {
  LC_TRY_ASSIGN(const minecraft::Manifest manifest, minecraft::load_version_manifest(launcher));
  LC_TRY(minecraft::find_game_version(manifest.versions, minecraft));
  return {};
}

// The loader for a game version that the vendor lists.
Result<Loader> choose_loader(const Launcher& launcher, const std::string& minecraft, LoaderKind kind,
                             const std::optional<std::string>& requested, const LoaderResolver& resolve) {
  LC_TRY(require_listed_game_version(launcher, minecraft));
  if (resolve) return resolve(kind, minecraft, requested);
  return resolve_loader_version(launcher, kind, minecraft, requested);
}

// Removes a folder that a creation built, unless the creation handed it on.
class BuiltFolder {
 public:
  explicit BuiltFolder(fs::path path) : path_(std::move(path)) {}
  BuiltFolder(const BuiltFolder&) = delete;
  BuiltFolder& operator=(const BuiltFolder&) = delete;
  ~BuiltFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  fs::path path_;
};

// Gives the whole built folder a free name in one step that fails when
// another creation got there first; the record is saved with each name tried,
// so the file always names its own folder.
Result<std::string> move_to_free_name(const fs::path& data, const fs::path& built, Instance& instance) {
  for (int attempt = 1;; ++attempt) {
    LC_TRY_ASSIGN(instance.id, instance_folder_name(data, instance.name));
    LC_TRY(write_json_atomic(built / "instance.json", instance_to_json(instance)));
    change_step("record written");
    LC_TRY_ASSIGN(const fs::path dir, instance_dir(data, instance.id));
    auto moved = rename_no_replace(built, dir);
    if (moved) {
      // The instance is there either way; answering a failure here would
      // only make the page create it a second time.
      (void)sync_folder(data / "instances");
      return instance.id;
    }
    if (moved.error() != LauncherError::io_errno(EEXIST) || attempt == kMaxFolderClaims) {
      return fail(std::move(moved).error());
    }
  }
}

}  // namespace

Result<Instance> place_new_instance(const fs::path& data, Instance instance, const NewInstanceFill& fill) {
  // Built under a name of its own, so a failure or a kill on the way leaves
  // no folder that takes the instance's name.
  LC_TRY(create_folders(data / "instances"));
  LC_TRY_ASSIGN(const fs::path staging, transient_folder_path(data, Transit::Arriving));
  if (::mkdir(staging.c_str(), 0777) != 0) return fail_errno(errno);
  BuiltFolder built(staging);
  LC_TRY(create_folders(built.path() / "minecraft"));
  if (fill) LC_TRY(fill(built.path(), instance));
  LC_TRY(move_to_free_name(data, built.path(), instance));
  built.release();
  return instance;
}

Result<Instance> create_instance_record(const Launcher& launcher, std::string_view name,
                                        const std::string& minecraft, LoaderKind kind,
                                        const std::optional<std::string>& loader_version,
                                        const LoaderResolver& resolve) {
  const fs::path& data = launcher.data_dir();
  LC_TRY_ASSIGN(std::string display_name, normalize_instance_name(name));
  LC_TRY_ASSIGN(Loader loader, choose_loader(launcher, minecraft, kind, loader_version, resolve));

  Instance instance;
  instance.name = std::move(display_name);
  instance.minecraft = minecraft;
  instance.loader = std::move(loader);
  instance.created = unix_now();
  return place_new_instance(data, std::move(instance));
}

std::uint32_t bounded_memory_mb(std::uint32_t requested, std::uint32_t max_mb) {
  if (requested < kMinMemoryMb) return kMinMemoryMb;
  return std::min(requested, max_mb);
}

Result<Instance> edit_instance_record(const fs::path& data, std::string_view id, std::string_view name,
                                      std::optional<std::uint32_t> memory_mb, std::uint32_t max_memory_mb) {
  LC_TRY_ASSIGN(const fs::path file, instance_file(data, id));
  const PathLock lock(file);
  LC_TRY_ASSIGN(Instance instance, load_instance(data, id));
  if (!instance.remote) {
    LC_TRY_ASSIGN(instance.name, normalize_instance_name(name));
  }
  instance.memory_mb.reset();
  if (memory_mb) instance.memory_mb = bounded_memory_mb(*memory_mb, max_memory_mb);
  LC_TRY(save_instance(data, instance));
  return instance;
}

Result<Instance> change_instance_version(const Launcher& launcher, std::string_view id,
                                         const std::string& minecraft, LoaderKind kind,
                                         const std::optional<std::string>& loader_version,
                                         const LoaderResolver& resolve) {
  const fs::path& data = launcher.data_dir();
  // The refusals come before any request, and the requests run without the
  // instance's lock, so an edit meanwhile is not held up by the network.
  LC_TRY(load_instance_for_change(data, id));
  LC_TRY_ASSIGN(Loader loader, choose_loader(launcher, minecraft, kind, loader_version, resolve));

  LC_TRY_ASSIGN(const fs::path file, instance_file(data, id));
  const PathLock lock(file);
  LC_TRY_ASSIGN(Instance instance, load_instance_for_change(data, id));
  instance.loader = std::move(loader);
  instance.minecraft = minecraft;
  instance.installed = false;
  LC_TRY(save_instance(data, instance));
  return instance;
}

}  // namespace launcher_core
