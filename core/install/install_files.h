#pragma once
// The local file work after an installation's download: runtime bits and
// links, the game folders, natives, loader processors, older asset layouts
// and, last, the instance's installed mark.

#include <optional>
#include <stop_token>

#include "core/error.h"
#include "core/instances/instance.h"
#include "core/launcher.h"
#include "core/loaders/profile.h"
#include "core/minecraft/assets.h"
#include "core/minecraft/version.h"

namespace launcher_core::install {

// Hands back the version it was given. The mark is written on a fresh read of
// instance.json, so edits made meanwhile by other commands survive.
Result<minecraft::Version> install_files_task(const Launcher& launcher, const Instance& instance,
                                              minecraft::Version version,
                                              const std::optional<Patching>& patching,
                                              const minecraft::AssetIndex& index, bool repair,
                                              std::stop_token stop = {});

}  // namespace launcher_core::install
