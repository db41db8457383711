#pragma once
// Command bodies: the game version list and the clean-up of shared game files.
// Each answers its value as JSON or fails with a LauncherError.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/command_body.h"

namespace vantorel::commands {

BodyResult game_versions(const Launcher& launcher);
BodyResult clean_up(const Launcher& launcher);

}  // namespace vantorel::commands
