#pragma once
// The data folder, its layout, and the one check through which every name that
// comes from data becomes part of a path.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

namespace fs = std::filesystem;

// $XDG_DATA_HOME when set, non-empty and absolute; else $HOME/.local/share; else none.
std::optional<fs::path> data_home();

// Absolute without touching the disk: "." parts and repeated separators dropped,
// ".." and links kept.
Result<fs::path> make_absolute(const fs::path& path);

// The text itself when it is one safe path segment, else Data "unsafe path segment: {}".
Result<std::string> safe_segment(std::string_view text);
// A "/"-separated relative path, every piece through safe_segment.
Result<fs::path> safe_relative_path(std::string_view text);

Result<fs::path> instance_dir(const fs::path& data, std::string_view id);
Result<fs::path> game_dir(const fs::path& data, std::string_view id);
Result<fs::path> screenshots_dir(const fs::path& data, std::string_view id);
Result<fs::path> theme_dir(const fs::path& data, std::string_view id);
Result<fs::path> captures_dir(const fs::path& data, std::string_view name);
Result<fs::path> thumbnail_path(const fs::path& data, std::string_view name);
Result<fs::path> runtime_dir(const fs::path& data, std::string_view name);
Result<fs::path> version_dir(const fs::path& data, std::string_view name);

}  // namespace launcher_core
