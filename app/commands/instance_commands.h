/*
 * Declares the commands that manage instances and their captures. Those that could collide with
 * running work take Jobs, while listing, creating and editing do not. An optional argument left
 * empty reaches the core as empty; no default is filled in by these bodies.
 */
#pragma once
// Command bodies: instances, installing and playing them, and their screenshot albums.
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

BodyResult instances(const Launcher& launcher);
BodyResult create_instance(const Launcher& launcher, const std::string& name, const std::string& minecraft,
                           launcher_core::LoaderKind loader,
                           const std::optional<std::string>& loader_version);
// Fails when a job is running under id; otherwise answers the changed instance.
BodyResult change_version(const Launcher& launcher, Jobs& jobs, const std::string& id,
                          const std::string& minecraft, launcher_core::LoaderKind loader,
                          const std::optional<std::string>& loader_version);
// Covers only the name and memory; Minecraft version and loader go through change_version.
BodyResult edit_instance(const Launcher& launcher, const std::string& id, const std::string& name,
                         std::optional<std::uint32_t> memory_mb);
// Removes the instance but keeps its captures.
BodyResult delete_instance(const Launcher& launcher, Jobs& jobs, const std::string& id);
BodyResult install_instance(const Launcher& launcher, Jobs& jobs, const std::string& id, bool repair,
                            const AppHandle& app);
BodyResult play(const Launcher& launcher, Jobs& jobs, const std::string& id, const AppHandle& app);
BodyResult albums(const Launcher& launcher);
// Names a capture by album and file, not by instance id.
BodyResult delete_capture(const Launcher& launcher, const std::string& album, const std::string& file);

}  // namespace vantorel::commands
