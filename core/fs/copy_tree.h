#pragma once
// Copies a folder with everything under it, as the import of another
// launcher's instance needs it.

#include <filesystem>

#include "core/error.h"

namespace launcher_core {

// Creates `to` (and its ancestors) and copies into it the regular files
// (contents and permission bits, replacing what is there) and folders under
// `from`; links, devices and sockets are left out. With skip_excluded the
// excluded names of a game folder are left out at the top level only. The
// first failure ends the copy with Io and leaves what was copied.
Status copy_tree(const std::filesystem::path& from, const std::filesystem::path& to, bool skip_excluded);

}  // namespace launcher_core
