/*
 * The id is checked before any path is looked at, and a failed is_directory look counts as no
 * instance folder.
 */
#include "core/instances/album_dir.h"

#include "core/fs/paths.h"

namespace launcher_core {

Result<std::filesystem::path> album_dir(const std::filesystem::path& data, std::string_view id) {
  LC_TRY_ASSIGN(const std::filesystem::path instance, instance_dir(data, id));
  std::error_code ec;
  if (std::filesystem::is_directory(instance, ec)) return screenshots_dir(data, id);
  return captures_dir(data, id);
}

}  // namespace launcher_core
