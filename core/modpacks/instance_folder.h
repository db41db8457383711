#pragma once
// Another launcher's instance folder read into an import plan: a row of the
// Modrinth app's database, a Prism/MultiMC instance, a CurseForge app
// instance or an ATLauncher instance, tried in that order.

#include <filesystem>

#include "core/error.h"
#include "core/modpacks/import_plan.h"

namespace launcher_core {

// UnknownPack when the folder is none of these; Data when a CurseForge or
// Prism document is malformed.
Result<ImportPlan> read_instance_folder(const std::filesystem::path& folder);

}  // namespace launcher_core
