#pragma once
// The content changes that need no network: adding files from the disk,
// switching a file off and on (a ".disabled" suffix) and removing it. Each
// refuses an instance whose game runs or that its creator manages, and each
// changes the files under the instance's ContentFilesLock, so two changes of
// one file at once end as the later one asks on every file system.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/content/content_kind.h"
#include "core/error.h"

namespace launcher_core {

class Launcher;

// Copies each path it can classify (a jar is a mod; a ZIP with shaders/ is a
// shader pack, one with a root pack.mcmeta a resource pack) into its kind
// folder under its own name, and answers the names it rejected, in order.
// A name keeps any ".disabled" suffix, so a disabled mod arrives disabled.
Result<std::vector<std::string>> add_local_files(const Launcher& launcher, std::string_view id,
                                                 const std::vector<std::filesystem::path>& paths);

// Renames between file and file.disabled. Refuses when the target name is
// taken, so one copy never silently replaces the other.
Status set_enabled(const Launcher& launcher, std::string_view id, ContentKind kind, std::string_view file,
                   bool on);

// Deletes the file (plain, else disabled) and drops its content.json entry.
Status discard_content(const Launcher& launcher, std::string_view id, ContentKind kind,
                       std::string_view file);

}  // namespace launcher_core
