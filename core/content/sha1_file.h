#pragma once
// The SHA-1 of a content file, as content.json stores it.

#include <filesystem>
#include <string>

#include "core/error.h"

namespace launcher_core {

// 40 lower-case hexadecimal digits, or the I/O error of opening or reading.
Result<std::string> sha1_file(const std::filesystem::path& path);

}  // namespace launcher_core
