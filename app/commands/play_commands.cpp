// The two job commands of an instance: install_instance and play. Both run
// under the instance id, so one instance has one job at a time.

#include "app/commands/instance_commands.h"
#include "app/jobs/progress_reporter.h"
#include "core/launch/play_job.h"

namespace vantorel::commands {

namespace {

BodyResult null_answer(const launcher_core::Status& status) {
  if (!status) return std::unexpected(status.error());
  return nullptr;
}

}  // namespace

BodyResult install_instance(const Launcher& launcher, Jobs& jobs, const std::string& id, bool repair,
                            const AppHandle& app) {
  const auto progress = progress_reporter(app, id);
  return null_answer(run_job(jobs, id, [&](std::stop_token stop) {
    return launcher_core::launch::install_instance_job(launcher, id, repair, progress, stop);
  }));
}

BodyResult play(const Launcher& launcher, Jobs& jobs, const std::string& id, const AppHandle& app) {
  const auto progress = progress_reporter(app, id);
  return null_answer(run_job(jobs, id, [&](std::stop_token stop) {
    const auto services = launcher_core::launch::PlayServices::system();
    return launcher_core::launch::play_job(launcher, services, id, progress, stop);
  }));
}

}  // namespace vantorel::commands
