/*
 * Declares the commands on an instance's content and on packs. Commands about one existing file
 * name it by instance id, content kind and file together, since the file text alone does not say
 * which kind is meant. The picking commands need only the window handle and touch no instance.
 */
#pragma once
// Command bodies: an instance's mods, resource packs and shader packs, modpacks and other launchers'
// instances. Each answers its value as JSON or fails with a LauncherError.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/command_body.h"
#include "core/content/content_kind.h"

namespace vantorel::commands {

BodyResult content(const Launcher& launcher, const std::string& id);
// Answers a list in the same form as content, but goes through the core's identification of the
// files.
BodyResult identify_content(const Launcher& launcher, const std::string& id);
BodyResult content_updates(const Launcher& launcher, const std::string& id);
// page is unsigned, so a negative page cannot be expressed.
BodyResult search_content(const Launcher& launcher, const std::string& id, launcher_core::ContentKind kind,
                          const std::string& query, std::uint32_t page);
BodyResult add_content(const Launcher& launcher, const std::string& id, const std::string& project);
BodyResult add_fabric_api(const Launcher& launcher, const std::string& id);
BodyResult content_versions(const Launcher& launcher, const std::string& id, launcher_core::ContentKind kind,
                            const std::string& file);
// version is the release to change to; content_versions takes the same id, kind and file to list
// releases.
BodyResult change_content(const Launcher& launcher, const std::string& id, launcher_core::ContentKind kind,
                          const std::string& file, const std::string& version);
// Takes files without a kind, unlike the commands on a single file.
BodyResult update_content(const Launcher& launcher, const std::string& id,
                          const std::vector<std::string>& files);
BodyResult toggle_content(const Launcher& launcher, const std::string& id, launcher_core::ContentKind kind,
                          const std::string& file, bool on);
BodyResult remove_content(const Launcher& launcher, const std::string& id, launcher_core::ContentKind kind,
                          const std::string& file);
// Answers the rejected files, so a success can still mean that some were not added.
BodyResult add_files(const Launcher& launcher, const std::string& id,
                     const std::vector<std::filesystem::path>& files);
// Answers an array of absolute paths, empty when there is nothing to add.
BodyResult pick_files(const AppHandle& app);
BodyResult pick_pack(bool folder, const AppHandle& app);
// Takes a path and no instance id, whereas export_pack starts from an existing instance.
BodyResult import_pack(const Launcher& launcher, Jobs& jobs, const std::filesystem::path& path,
                       const AppHandle& app);
BodyResult export_pack(const Launcher& launcher, Jobs& jobs, const std::string& id, const AppHandle& app);
BodyResult find_launchers(const Launcher& launcher);
BodyResult look_into(const Launcher& launcher, const std::filesystem::path& folder);

}  // namespace vantorel::commands
