#pragma once
// Command bodies: start-up data, settings and cancel. Each answers its value
// as JSON or fails with a LauncherError. The other bodies of the shell are in
// update_commands.h (self-update) and open_commands.h (pages and folders).

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/commands/command_body.h"
#include "app/commands/open_commands.h"
#include "app/commands/update_commands.h"
#include "core/config.h"
#include "core/settings.h"

namespace vantorel::commands {

// Record arguments are read by their record's own reader; a failure refuses
// the call with the reader's message.
Result<launcher_core::Settings> read_record(std::type_identity<launcher_core::Settings>,
                                            const launcher_core::json::Value& value);

// The page's start-up data: version, whether sign-in and the cloud are
// configured, settings, memory bounds, accounts and instances. Reads only.
BodyResult bootstrap(const Launcher& launcher);
// bootstrap against a given configuration instead of the built-in one.
BodyResult bootstrap_for(const Launcher& launcher, const launcher_core::Config& config);
// Stores the whole settings record, memoryMb brought into [1024, max], and
// answers it as stored.
BodyResult save_settings(const Launcher& launcher, const launcher_core::Settings& settings);
BodyResult cancel(Jobs& jobs, const std::string& id);

}  // namespace vantorel::commands
