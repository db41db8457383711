#pragma once
// Copies a folder with everything under it, as the import of another
// launcher's instance needs it.

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// Creates `to` (and its ancestors) and copies into it the regular files
// (contents and permission bits, replacing what is there) and folders under
// `from`; links, devices and sockets are left out, and so is every name at
// the top level for which `skip_top_level` is true. The first failure ends the
// copy with Io and leaves what was copied.
using SkipName = std::function<bool(std::string_view name)>;
Status copy_tree(const std::filesystem::path& from, const std::filesystem::path& to,
                 const SkipName& skip_top_level = {});

}  // namespace launcher_core
