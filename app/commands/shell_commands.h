#pragma once
// Command bodies: start-up data, settings, self-update and opening pages and folders.
// Each answers its value as JSON or fails with a LauncherError.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/commands/command_body.h"
#include "core/config.h"
#include "core/platform/folder_kind.h"
#include "core/settings.h"

namespace vantorel::commands {

// The offered update as the page sends it back to install_update. Until the
// update feed's record exists this holds the object as sent.
struct UpdateArg {
  launcher_core::json::Value value;
};

// Record arguments are read by their record's own reader; a failure refuses
// the call with the reader's message.
Result<launcher_core::Settings> read_record(std::type_identity<launcher_core::Settings>,
                                            const launcher_core::json::Value& value);
Result<UpdateArg> read_record(std::type_identity<UpdateArg>, const launcher_core::json::Value& value);

// The page's start-up data: version, whether sign-in and the cloud are
// configured, settings, memory bounds, accounts and instances. Reads only.
BodyResult bootstrap(const Launcher& launcher);
// bootstrap against a given configuration instead of the built-in one.
BodyResult bootstrap_for(const Launcher& launcher, const launcher_core::Config& config);
// Stores the whole settings record, memoryMb brought into [1024, max], and
// answers it as stored.
BodyResult save_settings(const Launcher& launcher, const launcher_core::Settings& settings);
BodyResult cancel(Jobs& jobs, const std::string& id);
BodyResult find_update(const Launcher& launcher);
BodyResult install_update(const Launcher& launcher, Jobs& jobs, const UpdateArg& update,
                          const AppHandle& app);
BodyResult open_page(const std::string& address, const AppHandle& app);
BodyResult open_store(const AppHandle& app);
BodyResult open_folder(const Launcher& launcher, launcher_core::FolderKind folder,
                       const std::optional<std::string>& id, const AppHandle& app);

}  // namespace vantorel::commands
