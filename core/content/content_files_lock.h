#pragma once
// Keeps apart, within the process, the changes of one instance's content
// files: switching a file off or on, removing it, and putting a file in its
// place. Where the file system refuses the kernel's no-replace rename a file
// moves in two steps (rename_no_replace.h), and another change of the same
// file landing between them would take the pair for a move cut short and drop
// the name the first change just gave.

#include <filesystem>

#include "core/fs/files.h"

namespace launcher_core {

class ContentFilesLock {
 public:
  // `game` is the instance's game folder, which holds its content folders.
  // A change may take the lock again inside itself.
  explicit ContentFilesLock(const std::filesystem::path& game) : lock_(game) {}

 private:
  PathLock lock_;
};

}  // namespace launcher_core
