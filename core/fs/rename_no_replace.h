#pragma once
// Moving a file or folder to a name only while that name is free, checked and
// moved in one step, so two movers of one entry never both see the name free
// and a move never replaces what another put there first.

#include <filesystem>

#include "core/error.h"

namespace launcher_core {

// Renames `from` to `to` on one file system; Io "File exists" when anything,
// a dangling link too, is at `to`, and nothing moves then.
Status rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// The same for a file system that refuses the kernel's no-replace rename: an
// empty entry of the source's kind is created exclusively at `to` and the
// source renamed over it. For that moment `to` is an empty file or folder.
Status rename_over_placeholder(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace launcher_core
