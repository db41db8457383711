#pragma once
// Where the screenshots of an album are, shared by the album listing, the
// "capture" picture scheme, the folder opener and the thumbnails.
//
// An album id is an instance id (its screenshots folder) or the name of a
// kept album under captures/ (the screenshots of a removed instance). New
// instance folders never take a kept album's name, so the two never meet.

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// Whether the name ends in ".png" in any letter case.
bool is_png_name(std::string_view name);

// The instance's screenshots folder while the instance exists, else captures/<album>.
Result<std::filesystem::path> album_dir(const std::filesystem::path& data, std::string_view album);

// One screenshot: a PNG-named regular file of the album (a link is not one),
// or NotFound carrying the file name.
Result<std::filesystem::path> capture_path(const std::filesystem::path& data, std::string_view album,
                                           std::string_view file);

}  // namespace launcher_core
