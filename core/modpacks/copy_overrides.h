#pragma once
// The files an import source puts into the new game folder besides the
// downloads: another launcher's game folder copied whole, or the entries of
// a pack archive under its override prefixes.

#include <filesystem>
#include <stop_token>

#include "core/error.h"
#include "core/modpacks/import_plan.h"

namespace launcher_core {

// Excluded top-level names are never copied. A later prefix overwrites what
// an earlier one wrote. Io for file failures; Data for a damaged archive or
// an entry whose path leaves the game folder; Cancelled when stopped between
// entries. What was written stays for the caller to remove.
Status copy_overrides(const OverrideSource& source, const std::filesystem::path& game,
                      std::stop_token stop = {});

}  // namespace launcher_core
