#pragma once
// Where an album's screenshots are: an album is named by an instance id, and
// its pictures stay in captures/<id> once the instance is gone.

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// instances/<id>/minecraft/screenshots while the folder instances/<id> exists,
// else captures/<id>. Data "unsafe path segment: {}" for an unsafe id; creates nothing.
Result<std::filesystem::path> album_dir(const std::filesystem::path& data, std::string_view id);

}  // namespace launcher_core
