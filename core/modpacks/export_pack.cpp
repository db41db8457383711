/*
 * Loads the instance, refreshes what is known of its files, then has write_mrpack build the pack;
 * a refused instance ends the job before any of that.
 */
#include "core/modpacks/export_pack.h"

#include "core/content/identify.h"
#include "core/instances/instance_store.h"
#include "core/modpacks/export_paths.h"
#include "core/modpacks/write_mrpack.h"

namespace launcher_core {

Status export_pack(const Launcher& launcher, std::string_view id, const std::filesystem::path& target,
                   const ProgressFn& progress, std::stop_token stop) {
  LC_TRY_ASSIGN(const Instance instance, load_instance_for_change(launcher.data_dir(), id));
  if (progress) progress(JobStage::Preparing, 0, 0);
  (void)identify_files(launcher, id);
  // Identification does not receive the stop token, so a stop requested meanwhile is noticed here.
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
  return write_mrpack(launcher, instance, pack_temporary_path(target), target, stop);
}

}  // namespace launcher_core
