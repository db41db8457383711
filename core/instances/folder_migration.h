#pragma once
// Instance folders of an older naming, a lower-case slug ending in eight
// hexadecimal digits, are renamed at start-up to folders named after the
// instance, as new instances are.

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// The part after the last "-" (the whole id without one) is eight characters
// of 0-9 and a-f, and the whole id holds only "-", 0-9 and a-z.
bool has_old_folder_form(std::string_view id);

// Renames every readable instance whose id has the old form and whose game
// is not running. A rename the file system refuses leaves that instance as
// it was, for the next start; a naming or saving failure stops the
// migration with that error (the instances done before stay moved).
Status migrate_instance_folders(const std::filesystem::path& data);

}  // namespace launcher_core
