#include "app/commands/instance_commands.h"

#include "core/instances/instance_store.h"

namespace vantorel::commands {

BodyResult instances(const Launcher& launcher) {
  return launcher_core::instances_to_json(launcher_core::list_instances(launcher.data_dir()));
}
BodyResult create_instance(const Launcher&, const std::string&, const std::string&, launcher_core::LoaderKind,
                           const std::optional<std::string>&) {
  return not_available("create_instance");
}
BodyResult change_version(const Launcher&, Jobs&, const std::string&, const std::string&,
                          launcher_core::LoaderKind, const std::optional<std::string>&) {
  return not_available("change_version");
}
BodyResult edit_instance(const Launcher&, const std::string&, const std::string&,
                         std::optional<std::uint32_t>) {
  return not_available("edit_instance");
}
BodyResult delete_instance(const Launcher&, Jobs&, const std::string&) {
  return not_available("delete_instance");
}
BodyResult albums(const Launcher&) {
  return not_available("albums");
}
BodyResult delete_capture(const Launcher&, const std::string&, const std::string&) {
  return not_available("delete_capture");
}

}  // namespace vantorel::commands
