#pragma once
// Starting the game of an instance: its runtime's java in its game folder,
// standard error into launcher-errors.log, and the start recorded in the
// instance.

#include "core/accounts/game_session.h"
#include "core/error.h"
#include "core/instances/instance.h"
#include "core/launcher.h"
#include "core/minecraft/version.h"
#include "core/platform/process_spawn.h"

namespace launcher_core::launch {

inline constexpr const char* kErrorLogName = "launcher-errors.log";

// The version is the merged one the installation returned. Once the game has
// started it keeps running whatever follows: a failure to record the start
// in instance.json is returned, and the game is left alone.
Result<SpawnedChild> launch_game(const Launcher& launcher, const Instance& instance,
                                 const minecraft::Version& version, const GameSession& session);

}  // namespace launcher_core::launch
