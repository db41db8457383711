#include "app/commands/content_commands.h"

namespace vantorel::commands {

BodyResult content(const Launcher&, const std::string&) {
  return not_available("content");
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
BodyResult toggle_content(const Launcher&, const std::string&, launcher_core::ContentKind, const std::string&,
                          bool) {
  return not_available("toggle_content");
}
BodyResult remove_content(const Launcher&, const std::string&, launcher_core::ContentKind,
                          const std::string&) {
  return not_available("remove_content");
}
BodyResult add_files(const Launcher&, const std::string&, const std::vector<std::filesystem::path>&) {
  return not_available("add_files");
}
BodyResult pick_files(const AppHandle&) {
  return not_available("pick_files");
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
BodyResult find_launchers(const Launcher&) {
  return not_available("find_launchers");
}
BodyResult look_into(const Launcher&, const std::filesystem::path&) {
  return not_available("look_into");
}

}  // namespace vantorel::commands
