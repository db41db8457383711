#pragma once
// Opening a file that a walk saw as a regular file, for reading: a symbolic
// link, a device or a pipe put in its place since is refused instead of read,
// and opening never waits on a pipe, so a job that meets one still ends.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "core/error.h"
#include "core/platform/unique_fd.h"

namespace launcher_core {

struct RegularFile {
  UniqueFd fd;
  // The size when it was opened.
  std::uint64_t size = 0;
};

// One name inside a folder: not empty, not "." or "..", without "/".
bool plain_name(const std::filesystem::path& name);

// Whether a symbolic link under the path's last name is followed. Folders on
// the way are followed either way.
enum class LastLink { Refused, Followed };

// Io when the path cannot be opened, is refused as a link or is anything but
// a regular file.
Result<RegularFile> open_regular_file(const std::filesystem::path& path, LastLink last = LastLink::Refused);

// Opens `relative` below the folder `root` one name at a time, following no
// link on the way: a folder of the path that was swapped for a link (or a
// file) since the walk answers Io instead of reaching outside the root, which
// a check of the last name alone would let through. `relative` holds plain
// names only (no ".", "..", nor a root). The root itself is trusted and may
// be reached through links.
Result<RegularFile> open_regular_file_beneath(const std::filesystem::path& root,
                                              const std::filesystem::path& relative);

// Called, when set, at the start of every open_regular_file_beneath with its
// arguments, so that a test can change the disk between a walk and the read
// of a walked file. Set it only while no open runs.
using BeneathOpenHook =
    std::function<void(const std::filesystem::path& root, const std::filesystem::path& relative)>;
void set_beneath_open_hook(BeneathOpenHook hook);

}  // namespace launcher_core
