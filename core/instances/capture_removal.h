#pragma once
// Removing screenshots and instances. An instance folder is removed only
// through keep_captures_and_remove, which first moves its screenshots into a
// kept album, so deleting or leaving an instance never loses them.

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// Deletes one screenshot and its thumbnail. Deleting the last screenshot of
// a kept album removes the album folder with its album.json.
Status remove_capture(const std::filesystem::path& data, std::string_view album, std::string_view file);

// Refused with Running while the instance's game runs, with nothing touched.
// Otherwise its screenshots move to captures/<id>/ with an album.json naming
// the instance, and then the instance folder leaves its name in one rename
// and is removed. When a screenshot cannot be moved the instance folder
// stays; once it has left its name the deletion has happened, and what
// cannot be removed then is removed at the next start-up.
Status keep_captures_and_remove(const std::filesystem::path& data, std::string_view id);

}  // namespace launcher_core
