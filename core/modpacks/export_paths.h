#pragma once
// Paths of a pack being exported: entry names made from the game folder's
// paths, and the temporary file the archive is written to.

#include <filesystem>
#include <string>

namespace launcher_core {

// The components of a relative path joined with "/", each as text with any
// invalid UTF-8 replaced by U+FFFD; the empty path gives "". Nothing is refused.
std::string relative_slash_path(const std::filesystem::path& path);

// The target with its extension replaced by "mrpack.part", in the target's
// folder: Pack.mrpack, Pack and Pack.zip all give Pack.mrpack.part, and a name
// whose only dot is its first, such as .hidden, keeps it and gets
// ".mrpack.part" appended.
std::filesystem::path pack_temporary_path(const std::filesystem::path& target);

}  // namespace launcher_core
