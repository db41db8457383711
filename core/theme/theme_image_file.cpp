/*
 * Builds a picture's path and content type from its name alone, without touching the disk.
 */
#include "core/theme/theme_image_file.h"

#include <array>
#include <utility>

#include "core/fs/paths.h"

namespace launcher_core {

Result<ThemeImageFile> theme_image_file(const std::filesystem::path& data, std::string_view id,
                                        std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kTypes = {{
      {"webp", "image/webp"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"gif", "image/gif"},
  }};
  LC_TRY_ASSIGN(const std::filesystem::path folder, theme_dir(data, id));
  // The name must pass as a single path segment before it is joined to the folder.
  LC_TRY(safe_segment(name));
  const std::size_t dot = name.rfind('.');
  // Without a dot the whole name is taken as the extension, so "png" alone is served as image/png.
  const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return ThemeImageFile{folder / std::string(name), std::string(type)};
  }
  return fail(ErrorKind::NotFound, std::string(name));
}

}  // namespace launcher_core
