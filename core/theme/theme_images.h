#pragma once
// The picture files of an instance's look in instances/<id>/theme/, and the
// changes of a look that the page asks for. Pictures are kept byte for byte
// under a fresh random name; the look refers to them by that name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/instances/instance.h"
#include "core/instances/theme.h"
#include "core/theme/image_slot.h"
#include "core/theme/theme_image_file.h"

namespace launcher_core {

// The largest picture accepted, in bytes (40 MiB; exactly this is accepted). A
// picture whose header declares more pixels than a decode accepts is refused too.
inline constexpr std::uint64_t kMaxThemeImageBytes = 41'943'040;

// "gif", "png", "webp" or "jpg" from the first bytes alone, or none.
std::optional<std::string_view> image_extension(std::string_view bytes);

// The slot's picture name inside the look's images.
std::optional<std::string>& image_of(Images& images, ImageSlot slot);

// The instance, unless it was joined from the cloud (Managed): its look is its creator's.
Result<Instance> load_editable_instance(const std::filesystem::path& data, std::string_view id);

// Stores a look from the page: normalised, with the instance's own pictures
// kept whatever the look names.
Status save_theme_of(const std::filesystem::path& data, std::string_view id, const Theme& theme);

// Sets the slot to a copy of the source picture, or clears it without one.
// The replaced picture file is removed only after instance.json is written,
// so a failed save never leaves the look pointing at a missing file.
Status set_theme_image(const std::filesystem::path& data, std::string_view id, ImageSlot slot,
                       const std::optional<std::filesystem::path>& source);

// Removes every entry of a theme folder that the images do not name: the
// previous look's pictures, pictures of other slots, files put there by hand,
// and what an interrupted change left. Nothing outside the folder is touched:
// a link in it goes as a link, and a folder that is itself a link is left as
// it is. Folders in it stay.
void remove_unnamed_pictures(const std::filesystem::path& folder, const Images& images);

// The same for the theme folder of every listed instance and its look: a
// picture that an interrupted change wrote but never came to name, or its
// temporary file, goes. Runs at start-up, before any change can be under way.
void remove_unnamed_theme_pictures(const std::filesystem::path& data);

}  // namespace launcher_core
