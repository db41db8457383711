#pragma once
// Opening a file that a walk saw as a regular file, for reading: a symbolic
// link, a device or a pipe put in its place since is refused instead of read.

#include <cstdint>
#include <filesystem>

#include "core/error.h"
#include "core/platform/unique_fd.h"

namespace launcher_core {

struct RegularFile {
  UniqueFd fd;
  // The size when it was opened.
  std::uint64_t size = 0;
};

// Io when the path cannot be opened, is a symbolic link or is anything but a
// regular file. Opening never waits on a pipe.
Result<RegularFile> open_regular_file(const std::filesystem::path& path);

}  // namespace launcher_core
