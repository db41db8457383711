#include "core/modpacks/import_pack.h"

#include <system_error>
#include <utility>

#include "core/content/content_store.h"
#include "core/content/identify.h"
#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/images/picture.h"
#include "core/instances/transient_folders.h"
#include "core/modpacks/copy_overrides.h"
#include "core/modpacks/curse_resolution.h"
#include "core/modpacks/read_pack.h"
#include "core/net/download.h"
#include "core/text/first_characters.h"
#include "core/text/utf8.h"
#include "core/theme/theme_images.h"

namespace launcher_core {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxImportNameCharacters = 48;

// A pack file listed without a size is a mod, resource pack or shader pack,
// which may well pass the document limit. The hosts a pack may fetch from
// hold no file above 2 GiB (a release asset of the largest of them), so no
// real file is refused and an answer without end still stops.
constexpr std::uint64_t kPackFileLimit = std::uint64_t{2} << 30;

// Ties a new instance to the import: unless disarmed, its folder goes with
// everything in it when the import ends. Nothing of it is kept elsewhere: an
// instance that never came to be has no album.
class InstanceGuard {
 public:
  InstanceGuard(const fs::path& data, std::string id) : data_(data), id_(std::move(id)) {}
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;
  ~InstanceGuard() {
    if (id_.empty()) return;
    if (auto folder = instance_dir(data_, id_)) (void)remove_instance_folder(data_, *folder);
  }
  void disarm() { id_.clear(); }

 private:
  fs::path data_;
  std::string id_;
};

// The next pack download as an item under the game folder; an unsafe path
// ends the list with its error.
Result<std::vector<DownloadItem>> pack_targets(const Endpoints& endpoints,
                                               const std::vector<PackDownload>& downloads,
                                               const fs::path& game) {
  std::vector<DownloadItem> items;
  items.reserve(downloads.size());
  for (const PackDownload& download : downloads) {
    LC_TRY_ASSIGN(const fs::path relative, safe_relative_path(download.path));
    items.push_back(
        {download.size, endpoints.route(download.url), game / relative, download.hash, kPackFileLimit});
  }
  return items;
}

// Another launcher's record may name any file: only a picture that decodes
// becomes the instance's icon.
bool decodes_as_picture(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size > kMaxThemeImageBytes) return false;
  const auto bytes = read_file(file);
  if (!bytes) return false;
  const auto extension = image_extension(*bytes);
  if (!extension) return false;
  const std::string format = *extension == "jpg" ? "jpeg" : std::string(*extension);
  return decode_picture(*bytes, format.c_str()).has_value();
}

}  // namespace

nlohmann::ordered_json imported_to_json(const Imported& imported) {
  nlohmann::ordered_json out;
  out["instance"] = instance_to_json(imported.instance);
  nlohmann::ordered_json missing = nlohmann::ordered_json::array();
  for (const MissingFile& file : imported.missing) {
    nlohmann::ordered_json entry;
    entry["name"] = file.name;
    entry["page"] = file.page;
    missing.push_back(std::move(entry));
  }
  out["missing"] = std::move(missing);
  return out;
}

std::string import_instance_name(const ImportPlan& plan) {
  std::string name = first_characters(trim_unicode_space(plan.name), kMaxImportNameCharacters);
  return name.empty() ? plan.minecraft : name;
}

Result<Imported> import_pack(const Launcher& launcher, const fs::path& path, const ProgressFn& progress,
                             std::stop_token stop, const LoaderResolver& resolve) {
  const auto report = [&](JobStage stage) {
    if (progress) progress(stage, 0, 0);
  };
  report(JobStage::Preparing);
  LC_TRY_ASSIGN(const ImportPlan plan, read_pack(path));
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);

  LC_TRY_ASSIGN(Instance instance,
                create_instance_record(launcher, import_instance_name(plan), plan.minecraft, plan.loader,
                                       plan.loader_version, resolve));
  InstanceGuard guard(launcher.data_dir(), instance.id);
  LC_TRY_ASSIGN(const fs::path game, game_dir(launcher.data_dir(), instance.id));

  LC_TRY_ASSIGN(std::vector<DownloadItem> items, pack_targets(launcher.endpoints(), plan.downloads, game));
  LC_TRY_ASSIGN(ContentStore store, read_content_store(launcher, instance.id));
  std::vector<MissingFile> missing;
  if (!plan.curse_files.empty()) {
    LC_TRY_ASSIGN(CurseFiles resolved, resolve_curse_files(launcher, plan.curse_files, game, stop));
    for (auto& item : resolved.items) items.push_back(std::move(item));
    for (auto& [key, known] : resolved.entries) store.insert_or_assign(key, std::move(known));
    missing = std::move(resolved.missing);
  }
  LC_TRY(write_content_store(launcher, instance.id, store));

  LC_TRY(download_all(launcher.client(), std::move(items), false, progress, stop));
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
  report(JobStage::Finishing);
  LC_TRY(copy_overrides(plan.source, game, stop));
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);

  // Identification only adds what the repository knows; without it the
  // instance is complete all the same.
  (void)identify_files(launcher, instance.id);
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
  if (plan.icon && decodes_as_picture(*plan.icon)) {
    (void)set_theme_image(launcher.data_dir(), instance.id, ImageSlot::Icon, *plan.icon);
  }

  guard.disarm();
  return Imported{std::move(instance), std::move(missing)};
}

}  // namespace launcher_core
