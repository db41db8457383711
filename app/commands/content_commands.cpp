#include "app/commands/content_commands.h"

#include "core/content/content_list.h"
#include "core/content/local_content.h"

namespace vantorel::commands {

BodyResult content(const Launcher& launcher, const std::string& id) {
  LC_TRY_ASSIGN(const auto items, launcher_core::list_content(launcher, id));
  return launcher_core::content_items_to_json(items);
}
BodyResult identify_content(const Launcher&, const std::string&) {
  return not_available("identify_content");
}
BodyResult content_updates(const Launcher&, const std::string&) {
  return not_available("content_updates");
}
BodyResult search_content(const Launcher&, const std::string&, launcher_core::ContentKind, const std::string&,
                          std::uint32_t) {
  return not_available("search_content");
}
BodyResult add_content(const Launcher&, const std::string&, const std::string&) {
  return not_available("add_content");
}
BodyResult add_fabric_api(const Launcher&, const std::string&) {
  return not_available("add_fabric_api");
}
BodyResult content_versions(const Launcher&, const std::string&, launcher_core::ContentKind,
                            const std::string&) {
  return not_available("content_versions");
}
BodyResult change_content(const Launcher&, const std::string&, launcher_core::ContentKind, const std::string&,
                          const std::string&) {
  return not_available("change_content");
}
BodyResult update_content(const Launcher&, const std::string&, const std::vector<std::string>&) {
  return not_available("update_content");
}
BodyResult toggle_content(const Launcher& launcher, const std::string& id, launcher_core::ContentKind kind,
                          const std::string& file, bool on) {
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
  LC_TRY_ASSIGN(const auto rejected, launcher_core::add_local_files(launcher, id, files));
  return nlohmann::ordered_json(rejected);
}
BodyResult pick_files(const AppHandle& app) {
  nlohmann::ordered_json chosen = nlohmann::ordered_json::array();
  if (!app.dialogs) return chosen;
  const std::vector<FileFilter> filters{{"Minecraft", {"jar", "zip"}}};
  for (const auto& path : app.dialogs->open_files("", filters, true)) {
    if (path.is_absolute()) chosen.push_back(path.string());
  }
  return chosen;
}
BodyResult pick_pack(bool, const AppHandle&) {
  return not_available("pick_pack");
}
BodyResult import_pack(const Launcher&, Jobs&, const std::filesystem::path&, const AppHandle&) {
  return not_available("import");
}
BodyResult export_pack(const Launcher&, Jobs&, const std::string&, const AppHandle&) {
  return not_available("export");
}

}  // namespace vantorel::commands
