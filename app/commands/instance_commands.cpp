/*
 * Serves the instance and album commands, mostly by handing the data directory to the core and
 * converting the record it returns. Changing the version and deleting first make sure that no job
 * is running under the instance's id. A failed step ends the body at once with that step's error.
 */
#include "app/commands/instance_commands.h"

#include "core/install/cleanup.h"
#include "core/instances/albums.h"
#include "core/instances/capture_removal.h"
#include "core/instances/instance_changes.h"
#include "core/instances/instance_store.h"
#include "core/settings.h"

namespace vantorel::commands {

namespace core = launcher_core;

BodyResult instances(const Launcher& launcher) {
  // The list goes straight into the conversion, so this body has no failure path of its own.
  return core::instances_to_json(core::list_instances(launcher.data_dir()));
}

BodyResult create_instance(const Launcher& launcher, const std::string& name, const std::string& minecraft,
                           core::LoaderKind loader, const std::optional<std::string>& loader_version) {
  LC_TRY_ASSIGN(const core::Instance instance,
                core::create_instance_record(launcher, name, minecraft, loader, loader_version));
  return core::instance_to_json(instance);
}

BodyResult change_version(const Launcher& launcher, Jobs& jobs, const std::string& id,
                          const std::string& minecraft, core::LoaderKind loader,
                          const std::optional<std::string>& loader_version) {
  // Must precede the change, so that a job such as publish does not have the version replaced
  // under it.
  LC_TRY(ensure_idle(jobs, id));
  LC_TRY_ASSIGN(const core::Instance instance,
                core::change_instance_version(launcher, id, minecraft, loader, loader_version));
  return core::instance_to_json(instance);
}

BodyResult edit_instance(const Launcher& launcher, const std::string& id, const std::string& name,
                         std::optional<std::uint32_t> memory_mb) {
  LC_TRY_ASSIGN(const core::Instance instance,
                core::edit_instance_record(launcher.data_dir(), id, name, memory_mb, core::max_memory_mb()));
  return core::instance_to_json(instance);
}

BodyResult delete_instance(const Launcher& launcher, Jobs& jobs, const std::string& id) {
  LC_TRY(ensure_idle(jobs, id));
  // Captures are kept as part of the removal. If this fails, the body returns here and no clean-up
  // is started.
  LC_TRY(core::keep_captures_and_remove(launcher.data_dir(), id));
  // Started only after the instance is gone; its outcome is not part of the answer.
  core::install::spawn_clean_up(launcher);
  return nullptr;
}

BodyResult albums(const Launcher& launcher) {
  LC_TRY_ASSIGN(const std::vector<core::Album> albums, core::list_albums(launcher.data_dir()));
  return core::albums_to_json(albums);
}

BodyResult delete_capture(const Launcher& launcher, const std::string& album, const std::string& file) {
  LC_TRY(core::remove_capture(launcher.data_dir(), album, file));
  return nullptr;
}

}  // namespace vantorel::commands
