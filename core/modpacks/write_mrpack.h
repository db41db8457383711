#pragma once
// An instance's game folder written out as a Modrinth pack: content the
// repository can serve again is listed in modrinth.index.json by address and
// digests, every other file travels under "overrides/".

#include <filesystem>
#include <stop_token>

#include "core/error.h"
#include "core/instances/instance.h"
#include "core/launcher.h"

namespace launcher_core {

// Writes the pack into `temporary` and renames it onto `target` once the
// archive is complete; after any failure or a stop the temporary file is gone
// and the target is as it was. Excluded top-level names, links and anything
// but regular files and folders are left out.
//
// A target inside the game folder is refused (Data) before anything is
// written: the pack would otherwise take in its own half-written archive,
// and the next export would take in the last pack.
Status write_mrpack(const Launcher& launcher, const Instance& instance,
                    const std::filesystem::path& temporary, const std::filesystem::path& target,
                    std::stop_token stop = {});

}  // namespace launcher_core
