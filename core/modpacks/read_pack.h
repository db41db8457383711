#pragma once
// An import source read into a plan before anything is created: a folder as
// another launcher's instance, an archive as a Modrinth pack, a CurseForge
// pack or a Prism/MultiMC instance archive, tried in that order. Blocking.

#include <filesystem>
#include <vector>

#include "core/error.h"
#include "core/modpacks/import_plan.h"
#include "core/modpacks/pack_formats.h"

namespace launcher_core {

// Io when the file cannot be opened; UnknownPack when it is no archive or
// holds no known document; the failures of the document found otherwise.
Result<ImportPlan> read_pack(const std::filesystem::path& path);

// The files a Modrinth pack asks to fetch: those the client needs, each from
// its first https address on a download host (Data naming the path when it
// has none) and checked by SHA-1, else SHA-512 (Integrity naming the path
// when it has neither).
Result<std::vector<PackDownload>> pack_downloads(const std::vector<ModrinthFile>& files);

}  // namespace launcher_core
