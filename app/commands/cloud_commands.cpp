/*
 * Carries out the library and publishing commands by calling the core and turning its results into
 * JSON. LC_TRY and LC_TRY_ASSIGN leave a body at its first failure, so a later step runs only when
 * the earlier ones succeeded. Commands with nothing to show answer JSON null. The library commands
 * do their work in _using forms, to which the plain forms pass the system account services.
 * Publishing runs as a job keyed by the instance id, the same key that leaving checks and that
 * syncing can ask about.
 */
#include "app/commands/cloud_commands.h"

#include "app/jobs/progress_reporter.h"
#include "core/cloud/creator_account.h"
#include "core/cloud/library.h"
#include "core/cloud/look_push.h"
#include "core/cloud/publication_admin.h"
#include "core/cloud/publishing.h"
#include "core/cloud/shareable_folders.h"
#include "core/instances/instance.h"

namespace {
using launcher_core::AccountServices;
}  // namespace

namespace vantorel::commands {

BodyResult sync_library_using(const Launcher& launcher, const AccountServices& services, Jobs& jobs) {
  // Gives the sync a live question rather than a snapshot: each call asks jobs again, so a job
  // that started midway is seen. It holds jobs by reference and must not be kept beyond this call.
  const auto busy = [&jobs](std::string_view id) { return jobs.is_running(id); };
  LC_TRY_ASSIGN(const launcher_core::LibraryChanges changes,
                launcher_core::sync_library(launcher, services, busy));
  return launcher_core::library_changes_to_json(changes);
}

BodyResult join_instance_using(const Launcher& launcher, const AccountServices& services,
                               const std::string& code) {
  LC_TRY_ASSIGN(const launcher_core::Instance instance,
                launcher_core::join_library_instance(launcher, services, code));
  // The joined instance is answered in the same JSON form that create_instance uses.
  return launcher_core::instance_to_json(instance);
}

BodyResult leave_instance_using(const Launcher& launcher, const AccountServices& services, Jobs& jobs,
                                const std::string& id) {
  // Comes first so that a busy instance is refused before leaving begins. publish runs its job
  // under this same id.
  LC_TRY(ensure_idle(jobs, id));
  LC_TRY(launcher_core::leave_library_instance(launcher, services, id));
  return nullptr;
}

BodyResult remote_contents_using(const Launcher& launcher, const AccountServices& services,
                                 const std::string& id) {
  LC_TRY_ASSIGN(const launcher_core::RemoteContents contents,
                launcher_core::remote_contents(launcher, services, id));
  return launcher_core::remote_contents_to_json(contents);
}

BodyResult report_instance_using(const Launcher& launcher, const AccountServices& services,
                                 const std::string& id, const std::string& reason,
                                 const std::string& detail) {
  // The reason and detail go on exactly as given; their content is not checked at this level.
  LC_TRY(launcher_core::report_library_instance(launcher, services, id, reason, detail));
  return nullptr;
}

BodyResult sync_library(const Launcher& launcher, Jobs& jobs) {
  return sync_library_using(launcher, AccountServices::system(), jobs);
}
BodyResult join_instance(const Launcher& launcher, const std::string& code) {
  return join_instance_using(launcher, AccountServices::system(), code);
}
BodyResult leave_instance(const Launcher& launcher, Jobs& jobs, const std::string& id) {
  return leave_instance_using(launcher, AccountServices::system(), jobs, id);
}
BodyResult remote_contents(const Launcher& launcher, const std::string& id) {
  return remote_contents_using(launcher, AccountServices::system(), id);
}
BodyResult report_instance(const Launcher& launcher, const std::string& id, const std::string& reason,
                           const std::string& detail) {
  return report_instance_using(launcher, AccountServices::system(), id, reason, detail);
}
BodyResult open_creator_page(const Launcher& launcher, const AppHandle& app) {
  // The address is worked out before the opener is looked at, so a failure here is reported first
  // even when there is no opener either.
  LC_TRY_ASSIGN(const std::string address, launcher_core::creator_page_address(launcher.endpoints()));
  // The opener is a shared pointer that may be empty, and calling open through an empty one would
  // be undefined behaviour.
  if (!app.opener) return launcher_core::fail(launcher_core::LauncherError::io_message("no desktop opener"));
  LC_TRY(app.opener->open(address));
  return nullptr;
}
BodyResult redeem_creator_code(const Launcher& launcher, const std::string& code) {
  LC_TRY_ASSIGN(const std::string team,
                launcher_core::redeem_creator_key(launcher, AccountServices::system(), code));
  // The page receives a bare JSON string, not an object with a field for it.
  return team;
}
// The core hands over nlohmann::json, which sorts its keys, while BodyResult holds ordered_json,
// which keeps insertion order. The trip through text joins the two: {"b":1,"a":2} is held as a, b,
// dumped in that order and parsed back as a, b.
BodyResult creator_dashboard(const Launcher& launcher) {
  LC_TRY_ASSIGN(const nlohmann::json dashboard,
                launcher_core::fetch_creator_dashboard(launcher, AccountServices::system()));
  // The service's content, its keys in the sorted order they were read in.
  return nlohmann::ordered_json::parse(dashboard.dump());
}
// Reads from the launcher and the instance id alone; unlike its neighbours it needs no account
// services.
BodyResult shareable(const Launcher& launcher, const std::string& id) {
  LC_TRY_ASSIGN(const auto folders, launcher_core::shareable_folders(launcher, id));
  return launcher_core::shareable_folders_to_json(folders);
}
BodyResult publish(const Launcher& launcher, Jobs& jobs, const std::string& id,
                   const std::vector<std::string>& folders, const std::string& visibility, const AppHandle& app) {
  // Built outside the job and captured by reference. That holds because run_job gives back the
  // lambda's own result, so the lambda has finished before publish returns.
  const launcher_core::ProgressFn progress = progress_reporter(app, id);
  LC_TRY_ASSIGN(const launcher_core::Published published, run_job(jobs, id, [&](std::stop_token stop) {
                  return launcher_core::publish_instance(launcher, AccountServices::system(), id, folders,
                                                         visibility, progress, stop);
                }));
  return launcher_core::published_to_json(published);
}
// Takes the instance id, like publish, whereas the bodies below name the publication by remote.
BodyResult push_look(const Launcher& launcher, const std::string& id) {
  LC_TRY(launcher_core::push_instance_look(launcher, AccountServices::system(), id));
  return nullptr;
}
BodyResult edit_publication(const Launcher& launcher, const std::string& remote,
                            const nlohmann::json& changes) {
  // The changes stay raw JSON up to the core, so a new field needs no change in this body.
  LC_TRY(launcher_core::edit_published_instance(launcher, AccountServices::system(), remote, changes));
  return nullptr;
}
BodyResult remove_publication(const Launcher& launcher, const std::string& remote) {
  LC_TRY(launcher_core::remove_published_instance(launcher, AccountServices::system(), remote));
  return nullptr;
}
BodyResult add_code(const Launcher& launcher, const std::string& remote, const nlohmann::json& options) {
  LC_TRY(launcher_core::add_access_code(launcher, AccountServices::system(), remote, options));
  return nullptr;
}
BodyResult revoke_code(const Launcher& launcher, const std::string& remote, const std::string& code,
                       bool expel) {
  // expel is handed on with the code in one core call, so both succeed or fail as a single answer
  // to the page.
  LC_TRY(launcher_core::revoke_access_code(launcher, AccountServices::system(), remote, code, expel));
  return nullptr;
}
BodyResult allow_player(const Launcher& launcher, const std::string& remote, const std::string& name) {
  LC_TRY(launcher_core::allow_instance_player(launcher, AccountServices::system(), remote, name));
  return nullptr;
}
BodyResult disallow_player(const Launcher& launcher, const std::string& remote, const std::string& uuid) {
  LC_TRY(launcher_core::disallow_instance_player(launcher, AccountServices::system(), remote, uuid));
  return nullptr;
}

}  // namespace vantorel::commands
