#pragma once
// Moving a file or folder to a name only while that name is free, checked and
// moved in one step, so two movers of one entry never both see the name free
// and a move never replaces what another put there first.

#include <filesystem>

#include "core/error.h"

namespace launcher_core {

// Renames `from` to `to` on one file system; Io "File exists" when anything,
// a dangling link too, is at `to`, and nothing moves then. When both names
// are already one file (a move cut short between its two steps below), the
// move is finished by dropping `from`.
Status rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// The same for a file system that refuses the kernel's no-replace rename
// (NFS, CIFS, some FUSE ones). A file gets its new name as a hard link, which
// fails when the name is taken, and then loses its old one: a kill in between
// leaves the one file under both names, never an empty file under either.
// A folder, which cannot be linked, and a file where hard links are refused
// too, are renamed once the name is found free: nothing is ever left under
// `to` but the whole entry. A rename replaces only an empty folder, so what
// appears at `to` between the look and the rename is never lost, and a folder
// that holds something is never replaced.
Status rename_no_replace_emulated(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace launcher_core
