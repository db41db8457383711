#include "app/commands/shell_commands.h"

#include "core/json/read.h"

namespace vantorel::commands {

Result<launcher_core::Settings> read_record(std::type_identity<launcher_core::Settings>,
                                            const launcher_core::json::Value& value) {
  return launcher_core::read_settings(value);
}

Result<UpdateArg> read_record(std::type_identity<UpdateArg>, const launcher_core::json::Value& value) {
  if (!value.is_object()) return std::unexpected(launcher_core::json::invalid_type(value, "struct Update"));
  return UpdateArg{value};
}

BodyResult bootstrap(const Launcher&) {
  return not_available("bootstrap");
}
BodyResult save_settings(const Launcher&, const launcher_core::Settings&) {
  return not_available("save_settings");
}
BodyResult cancel(Jobs& jobs, const std::string& id) {
  jobs.cancel(id);
  return nullptr;
}
BodyResult find_update(const Launcher&) {
  return not_available("find_update");
}
BodyResult install_update(const Launcher&, Jobs&, const UpdateArg&, const AppHandle&) {
  return not_available("install_update");
}
BodyResult open_page(const std::string&, const AppHandle&) {
  return not_available("open_page");
}
BodyResult open_store(const AppHandle&) {
  return not_available("open_store");
}
BodyResult open_folder(const Launcher&, launcher_core::FolderKind, const std::optional<std::string>&,
                       const AppHandle&) {
  return not_available("open_folder");
}

}  // namespace vantorel::commands
