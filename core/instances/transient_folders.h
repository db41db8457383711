#pragma once
// Instance folders on their way in or out. A new instance is built under a
// name of the launcher's own and takes its final name only once it is whole;
// a deleted one first leaves its name in one rename and is removed after. An
// interrupted run leaves only such names, which the next start-up removes.
//
// The names are ".vantorel!new-" or ".vantorel!gone-" and 32 lower-case
// hexadecimal digits. Folder names chosen for instances never hold "!", so
// these can never be an instance's name, and the exact form keeps the clean-up
// away from any folder the launcher did not name so.

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/sync/background_work.h"

namespace launcher_core {

enum class Transit { Arriving, Leaving };

// True for a name of the form above.
bool is_transient_folder_name(std::string_view name);

// A fresh name of the given kind under instances/; nothing is created.
Result<std::filesystem::path> transient_folder_path(const std::filesystem::path& data, Transit transit);

// Every entry under instances/ with a transient name that is a real folder
// (not a link); nothing else is ever touched.
std::vector<std::filesystem::path> transient_folders(const std::filesystem::path& data);

// Removes the transient folders found now. Failures are left for the next start.
void remove_transient_folders(const std::filesystem::path& data);

// Finds the transient folders at once and removes them as background work:
// folders that appear later are not touched.
void spawn_transient_folder_removal(const std::filesystem::path& data, BackgroundWork& work);

// Ends an instance folder: one rename to a leaving name takes it out of the
// list, then it is removed. What a kill or a failed removal leaves goes at
// the next start-up. Fails only when the rename fails.
Status remove_instance_folder(const std::filesystem::path& data, const std::filesystem::path& folder);

}  // namespace launcher_core
