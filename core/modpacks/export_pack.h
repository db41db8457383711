#pragma once
// The export job: an instance written out as a Modrinth pack at a target the
// user chose.

#include <filesystem>
#include <stop_token>
#include <string_view>

#include "core/error.h"
#include "core/launcher.h"
#include "core/progress.h"

namespace launcher_core {

// Refused with Running while the instance's game lives and with Managed for a
// joined cloud instance. Identifies the content first so that content.json is
// fresh; a failed identification (no network, say) only means fewer files are
// listed by address. Reports preparing and nothing else.
Status export_pack(const Launcher& launcher, std::string_view id, const std::filesystem::path& target,
                   const ProgressFn& progress, std::stop_token stop = {});

}  // namespace launcher_core
