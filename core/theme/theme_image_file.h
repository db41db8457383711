#pragma once
// Where a stored picture of an instance's look is, and how it is served.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

struct ThemeImageFile {
  std::filesystem::path path;
  std::string content_type;
};

// instances/<id>/theme/<name> with its content type from the name's
// extension, exactly "png", "jpg", "webp" or "gif" (any other, capitals
// included, is NotFound carrying the name). Whether the file exists is the
// reader's to find out.
Result<ThemeImageFile> theme_image_file(const std::filesystem::path& data, std::string_view id,
                                        std::string_view name);

}  // namespace launcher_core
