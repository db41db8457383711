/*
 * Looks in the feed for a newer signed release and, on request, installs it over the running
 * AppImage and restarts. The plain commands take an UpdateSetup from the environment and pass it
 * to their _using forms, which do the work. Installing keeps a fixed order: confirm and download
 * inside the job, then find the file to replace, replace it, start it and exit. Each step needs
 * the success of the one before, so a failure is answered while this process keeps running.
 */
#include "app/commands/update_commands.h"

#include <cstdlib>

#include "app/jobs/progress_reporter.h"
#include "core/config.h"
#include "core/platform/process_spawn.h"
#include "core/update/update_feed.h"
#include "core/update/update_install.h"

namespace vantorel {
extern const char kVersion[];
}

namespace vantorel::commands {

namespace fs = std::filesystem;

Result<UpdateArg> read_record(std::type_identity<UpdateArg>, const launcher_core::json::Value& value) {
  return launcher_core::read_update(value);
}

UpdateSetup system_update_setup() {
  UpdateSetup setup;
  setup.public_key = launcher_core::config().update_public_key;
  if (const char* app_image = std::getenv("APPIMAGE")) setup.app_image.app_image = fs::path(app_image);
  if (const char* app_dir = std::getenv("APPDIR")) setup.app_image.app_dir = fs::path(app_dir);
  std::error_code ec;
  // On Linux this link names the running program. If it cannot be read, executable stays an empty
  // path and nothing is thrown.
  setup.app_image.executable = fs::read_symlink("/proc/self/exe", ec);
  setup.relaunch = relaunch_app_image;
  return setup;
}

BodyResult find_update(const Launcher& launcher) {
  return find_update_using(launcher, system_update_setup());
}

BodyResult find_update_using(const Launcher& launcher, const UpdateSetup& setup) {
  const std::string& feed = launcher.endpoints().update_feed;
  // Without a feed or a key no request is made, and the page sees the same null as when nothing
  // newer exists.
  if (feed.empty() || setup.public_key.empty()) return nullptr;
  LC_TRY_ASSIGN(const auto newer,
                launcher_core::fetch_newer_update(launcher.client(), feed, setup.public_key, kVersion));
  if (!newer) return nullptr;
  return launcher_core::update_to_json(*newer);
}

BodyResult install_update(const Launcher& launcher, Jobs& jobs, const UpdateArg& update,
                          const AppHandle& app) {
  return install_update_using(launcher, jobs, update, app, system_update_setup());
}

BodyResult install_update_using(const Launcher& launcher, Jobs& jobs, const UpdateArg& update,
                                const AppHandle& app, const UpdateSetup& setup) {
  const auto progress = progress_reporter(app, kUpdateJob);
  LC_TRY_ASSIGN(
      const fs::path download, run_job(jobs, kUpdateJob, [&](std::stop_token stop) -> Result<fs::path> {
        // Called only for its failure: a version that yields no download path ends the job before
        // the feed is asked or a file is fetched.
        LC_TRY(launcher_core::update_download_path(launcher.data_dir(), update.version));
        // The page's copy of the offer counts only as far as the feed
        // still proves it: nothing unsigned is downloaded or run.
        LC_TRY(launcher_core::confirm_offered_update(launcher.client(), launcher.endpoints().update_feed,
                                                     setup.public_key, kVersion, update, stop));
        return launcher_core::download_update(launcher, update, progress, stop);
      }));
  // From here on the job is over and no stop token is passed, so a cancel does not reach the
  // replacement or the restart.
  LC_TRY_ASSIGN(const fs::path app_image, launcher_core::app_image_to_replace(setup.app_image));
  LC_TRY(launcher_core::replace_app_image(download, app_image, update.sha256));
  // This has to follow the replacement, because the script starts whatever lies at app_image, and
  // precede the exit, because afterwards nothing here could start it.
  LC_TRY(setup.relaunch(app_image));
  // A missing handler and one that answers false both lead to _Exit, which runs no destructors or
  // atexit handlers. If the handler accepts, the command still returns its null answer.
  if (!app.request_exit || !app.request_exit(0)) {
    // The new version is on its way; nothing of this process is needed any more.
    std::_Exit(0);
  }
  return nullptr;
}

launcher_core::Status relaunch_app_image(const fs::path& app_image) {
  launcher_core::SpawnRequest request;
  request.program = "/bin/sh";
  // The AppImage is $0 of a fixed script, never part of the script's text.
  request.args = {"-c", "sleep 1; exec \"$0\" \"$@\"", app_image.string()};
  LC_TRY(launcher_core::spawn_process(request));
  return {};
}

}  // namespace vantorel::commands
