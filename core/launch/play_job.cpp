/*
 * Plays an instance as a chain of steps, each feeding the next: sign-in gives the session,
 * installation gives the version, and both go to the launch with the instance. A step that fails
 * ends the job with its error, except the presence start, whose result is dropped. The services
 * passed in decide the accounts, the watch times and the presence starter, and system() fills in
 * the real ones.
 */
#include "core/launch/play_job.h"

#include "core/accounts/game_session.h"
#include "core/accounts/xbox_login.h"
#include "core/config.h"
#include "core/install/install.h"
#include "core/instances/instance_store.h"
#include "core/launch/launch_game.h"
#include "core/launch/presence_start.h"

namespace launcher_core::launch {

namespace {

void report(const ProgressFn& progress, JobStage stage) {
  // Calling an empty std::function throws, so this test is what lets a caller pass no callback.
  if (progress) progress(stage, 0, 0);
}

}  // namespace

PlayServices PlayServices::system() {
  return PlayServices{AccountServices::system(), config().discord_app_id,
                      [](const Settings& settings, const Instance& instance, std::uint32_t pid) {
                        launch::start_presence(settings, instance, pid);
                      },
                      WatchTimes{}};
}

Status install_instance_job(const Launcher& launcher, std::string_view id, bool repair,
                            const ProgressFn& progress, std::stop_token stop) {
  LC_TRY(install::install(launcher, id, progress, repair, stop));
  return {};
}

Status play_job(const Launcher& launcher, const PlayServices& services, std::string_view id,
                const ProgressFn& progress, std::stop_token stop) {
  const auto& data = launcher.data_dir();
  report(progress, JobStage::SigningIn);
  LC_TRY_ASSIGN(const GameSession session, active_session(launcher, services.accounts, stop));
  LC_TRY(fetch_profile(launcher, session.access_token, stop));
  LC_TRY_ASSIGN(const minecraft::Version version,
                install::install(launcher, services.accounts, id, progress, false, stop));
  report(progress, JobStage::Starting);
  LC_TRY_ASSIGN(const Instance instance, load_instance(data, id));
  // The last point where a cancel keeps the game from starting; past the launch, a stop request
  // can only end the watch.
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);

  LC_TRY_ASSIGN(SpawnedChild child, launch_game(launcher, instance, version, session));
  LC_TRY(wait_for_game_window(data, id, child, stop, services.watch));
  // Read only after the window wait, so the presence choice is the one stored at that moment, not
  // when the job began.
  LC_TRY_ASSIGN(const Settings settings, load_settings(data));
  if (settings.presence && !services.discord_app_id.empty() && services.start_presence) {
    services.start_presence(settings, instance, static_cast<std::uint32_t>(child.pid()));
  }
  return {};
}

}  // namespace launcher_core::launch
