/*
 * Starts the game process and then writes the start into the instance's saved record. The command
 * is built and the error log opened before the spawn, so a failure in either leaves no process
 * behind. The record is updated only afterwards, because it needs the process id.
 */
#include "core/launch/launch_game.h"

#include <fcntl.h>

#include <cerrno>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/instances/instance_store.h"
#include "core/launch/game_command.h"
#include "core/launch/game_environment.h"
#include "core/platform/unique_fd.h"

namespace launcher_core::launch {

Result<SpawnedChild> launch_game(const Launcher& launcher, const Instance& instance,
                                 const minecraft::Version& version, const GameSession& session) {
  const auto& data = launcher.data_dir();
  LC_TRY_ASSIGN(GameCommand command, game_command(data, instance, version, session));

  const auto log_path = command.game_dir / kErrorLogName;
  // Each start empties the log, so its tail describes the latest run only. The file is created in
  // the game folder, which must already exist.
  UniqueFd error_log(::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!error_log) return fail_errno(errno);

  SpawnRequest request;
  request.program = std::move(command.java);
  request.args = std::move(command.args);
  request.working_dir = command.game_dir;
  request.environment = game_environment(current_environment());
  request.in = StreamTarget::null();
  request.out = StreamTarget::null();
  request.err = StreamTarget::to(error_log.get());
  LC_TRY_ASSIGN(const pid_t pid, spawn_process(request));
  SpawnedChild child(pid);

  // Loaded again so that changes saved while the installation ran survive.
  LC_TRY_ASSIGN(const auto folder, instance_dir(data, instance.id));
  // The lock is held until the function returns, so the load, the change and the save form one
  // step for others that take it.
  const PathLock lock(folder / "instance.json");
  LC_TRY_ASSIGN(Instance current, load_instance(data, instance.id));
  // Only these two fields are set on the freshly loaded record; the instance passed in may be
  // older and is not saved.
  current.last_played = unix_now();
  current.process = static_cast<std::uint32_t>(pid);
  LC_TRY(save_instance(data, current));
  return child;
}

}  // namespace launcher_core::launch
