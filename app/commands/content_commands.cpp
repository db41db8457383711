/*
 * Serves the content commands by passing the launcher and an instance id to the core and giving
 * the result a JSON form. Item lists are converted here, changes answer null, and the update and
 * version queries hand on JSON the core has already built. pick_files only gathers paths from a
 * dialog; adding files to an instance is the separate step add_files.
 */
#include "app/commands/content_commands.h"

#include "core/content/add_content.h"
#include "core/content/content_list.h"
#include "core/content/content_updates.h"
#include "core/content/identify.h"
#include "core/content/local_content.h"

namespace vantorel::commands {

BodyResult content(const Launcher& launcher, const std::string& id) {
  LC_TRY_ASSIGN(const auto items, launcher_core::list_content(launcher, id));
  return launcher_core::content_items_to_json(items);
}
BodyResult identify_content(const Launcher& launcher, const std::string& id) {
  LC_TRY_ASSIGN(const auto items, launcher_core::identify_files(launcher, id));
  // Uses the same JSON form as content, so the page can read both lists alike.
  return launcher_core::content_items_to_json(items);
}
BodyResult content_updates(const Launcher& launcher, const std::string& id) {
  // The core already answers a result holding JSON, so both value and failure pass through without
  // unwrapping.
  return launcher_core::content_updates_json(launcher, id);
}
BodyResult add_content(const Launcher& launcher, const std::string& id, const std::string& project) {
  LC_TRY(launcher_core::add_project(launcher, id, project));
  return nullptr;
}
BodyResult add_fabric_api(const Launcher& launcher, const std::string& id) {
  // Same path as add_content, with the project fixed by a core constant.
  LC_TRY(launcher_core::add_project(launcher, id, launcher_core::kFabricApiProject));
  return nullptr;
}
BodyResult content_versions(const Launcher& launcher, const std::string& id, launcher_core::ContentKind kind,
                            const std::string& file) {
  return launcher_core::content_releases(launcher, id, kind, file);
}
BodyResult change_content(const Launcher& launcher, const std::string& id, launcher_core::ContentKind kind,
                          const std::string& file, const std::string& version) {
  LC_TRY(launcher_core::change_file_version(launcher, id, kind, file, version));
  return nullptr;
}
BodyResult update_content(const Launcher& launcher, const std::string& id,
                          const std::vector<std::string>& files) {
  LC_TRY(launcher_core::update_files(launcher, id, files));
  return nullptr;
}
BodyResult toggle_content(const Launcher& launcher, const std::string& id, launcher_core::ContentKind kind,
                          const std::string& file, bool on) {
  // on is the wanted state, not a flip: sending true twice asks for enabled both times.
  LC_TRY(launcher_core::set_enabled(launcher, id, kind, file, on));
  return nullptr;
}
BodyResult remove_content(const Launcher& launcher, const std::string& id, launcher_core::ContentKind kind,
                          const std::string& file) {
  LC_TRY(launcher_core::discard_content(launcher, id, kind, file));
  return nullptr;
}
BodyResult add_files(const Launcher& launcher, const std::string& id,
                     const std::vector<std::filesystem::path>& files) {
  // Rejected files are part of a successful answer; only a failure of the whole call takes the
  // error path.
  LC_TRY_ASSIGN(const auto rejected, launcher_core::add_local_files(launcher, id, files));
  return nlohmann::ordered_json(rejected);
}
BodyResult pick_files(const AppHandle& app) {
  nlohmann::ordered_json chosen = nlohmann::ordered_json::array();
  // Without a dialog service the answer is an empty array, just as when nothing usable was chosen,
  // and not an error.
  if (!app.dialogs) return chosen;
  const std::vector<FileFilter> filters{{"Minecraft", {"jar", "zip"}}};
  for (const auto& path : app.dialogs->open_files("", filters, true)) {
    // Drops anything that is not a full local path. On Linux "/home/a.jar" is kept and "a.jar" is
    // skipped, so the array can be shorter than the selection.
    if (path.is_absolute()) chosen.push_back(path.string());
  }
  return chosen;
}

}  // namespace vantorel::commands
