#pragma once
// The two names of an instance: the display name the user types, and the
// folder name under instances/ that becomes its id once, at creation.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// Runs of white space become one space and the ends are trimmed; an empty
// result, more than 48 characters, or a control character is InvalidName.
Result<std::string> normalize_instance_name(std::string_view text);

// The display name as a folder name: characters other systems refuse become
// "_", trailing dots and spaces go, a reserved device name gets a "_" in
// front. The first of that name and its numbered variants "name (1)",
// "name (2)", ... that exists neither under instances/ nor under captures/,
// so a new instance never takes over a kept screenshot album. Creates nothing.
Result<std::string> instance_folder_name(const std::filesystem::path& data, std::string_view name);

}  // namespace launcher_core
