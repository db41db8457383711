/*
 * Names the folder by kind word, loader version and game version, so one loader version built for
 * two games gets two folders; version_dir turns the name into a path or an error.
 */
#include "core/loaders/loader_folder.h"

#include <fmt/format.h>

#include "core/fs/paths.h"

namespace launcher_core {

Result<std::optional<std::filesystem::path>> loader_version_dir(const std::filesystem::path& data,
                                                                const Loader& loader,
                                                                std::string_view game_version) {
  if (!loader.version) return std::optional<std::filesystem::path>{};
  // Fabric 0.15.0 for game 1.20.1 is named fabric-0.15.0-1.20.1.
  LC_TRY_ASSIGN(std::filesystem::path dir,
                version_dir(data, fmt::format("{}-{}-{}", loader_kind_word(loader.kind), *loader.version,
                                              game_version)));
  return std::optional<std::filesystem::path>(std::move(dir));
}

}  // namespace launcher_core
