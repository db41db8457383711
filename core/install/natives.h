#pragma once
// The Linux native libraries of a game version, unpacked flat from their jars
// into versions/<minecraft>/natives.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/minecraft/version.h"

namespace launcher_core::install {

// The file name an archive entry is unpacked to: the last part of its name
// when the name is a safe relative path ending in ".so" in any letter case;
// none for every other entry.
std::optional<std::string> native_file_name(std::string_view entry_name);

// Unpacks the ".so" entries of every applicable library's natives jar, jar by
// jar in list order. Without repair a file of the entry's length is kept.
Status extract_natives(const std::filesystem::path& data_dir, const minecraft::Version& version,
                       const std::filesystem::path& natives_dir, bool repair);

}  // namespace launcher_core::install
