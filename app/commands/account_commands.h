#pragma once
// Command bodies: signing in, switching and removing accounts.
// Each answers its value as JSON or fails with a LauncherError.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/command_body.h"

namespace vantorel::commands {

BodyResult sign_in(const Launcher& launcher, Jobs& jobs, const std::string& title, const std::string& body,
                   const AppHandle& app);
BodyResult activate_account(const Launcher& launcher, const std::string& id);
BodyResult remove_account(const Launcher& launcher, const std::string& id);

}  // namespace vantorel::commands
