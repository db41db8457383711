#pragma once
// The folder of a loader version's files among the shared versions.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/loaders/loader_kind.h"

namespace launcher_core {

// versions/<kind>-<loader version>-<game version>; none when the loader has no version.
Result<std::optional<std::filesystem::path>> loader_version_dir(const std::filesystem::path& data,
                                                                const Loader& loader,
                                                                std::string_view game_version);

}  // namespace launcher_core
