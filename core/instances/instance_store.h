#pragma once
// The only way instances are found, read, guarded and saved. Each instance is
// the folder instances/<id>/ with its instance.json; the folder name is the id.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/instances/instance.h"

namespace launcher_core {

// instances/<id>/instance.json, the id checked as one path segment. A change
// of an instance holds this path's PathLock from its load to its save.
Result<std::filesystem::path> instance_file(const std::filesystem::path& data, std::string_view id);

// instances/<id>/instance.json. NotFound (detail: the id) when the file is
// missing or the folder is one being created or removed; the record's id is
// the folder name, whatever the file says.
Result<Instance> load_instance(const std::filesystem::path& data, std::string_view id);

// Writes instances/<instance.id>/instance.json whole, through instance.json.tmp.
Status save_instance(const std::filesystem::path& data, const Instance& instance);

// Every readable instance, newest first by the later of lastPlayed and created;
// unreadable entries are left out, so one broken instance never hides the rest.
std::vector<Instance> list_instances(const std::filesystem::path& data);

// True when the process exists and its executable's last path component is "java".
bool is_game_running(std::uint32_t pid);

// load_instance, refused with Running while its recorded game lives, then
// with Managed for a joined cloud instance.
Result<Instance> load_instance_for_change(const std::filesystem::path& data, std::string_view id);

// The page form of a list: a JSON array in the given order.
nlohmann::ordered_json instances_to_json(const std::vector<Instance>& instances);

}  // namespace launcher_core
