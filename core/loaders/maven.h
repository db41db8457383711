#pragma once
// Maven coordinates (group:artifact:version[:classifier][@extension]) as
// library paths and as library identities.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/minecraft/version.h"

namespace launcher_core {

// group/with/slashes/artifact/version/artifact-version[-classifier].extension,
// the extension "jar" unless one follows an "@". Data "bad library name: {}"
// for other than three or four parts; every segment must be safe, since the
// path is later joined under the libraries folder.
Result<std::string> maven_path(std::string_view coordinate);

// A "/"-separated relative path from data, every segment checked.
Result<std::filesystem::path> split_path_segments(std::string_view path);

// libraries/<maven path> of a coordinate.
Result<std::filesystem::path> coordinate_file(const std::filesystem::path& libraries, std::string_view coordinate);

// group:artifact:classifier:no-natives, the version left out, so that a loader
// library replaces the game's library of the same artifact in any version.
std::string maven_key(const minecraft::Library& library);

}  // namespace launcher_core
