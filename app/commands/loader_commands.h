#pragma once
// Command bodies: mod loader versions.
// Each answers its value as JSON or fails with a LauncherError.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/command_body.h"
#include "core/loaders/loader_kind.h"

namespace vantorel::commands {

BodyResult loader_versions(const Launcher& launcher, launcher_core::LoaderKind loader,
                           const std::string& minecraft);

}  // namespace vantorel::commands
