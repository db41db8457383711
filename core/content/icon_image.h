#pragma once
// Content icons for the page: any PNG, JPEG, WebP or GIF picture shrunk to fit
// 96 by 96 pixels and handed over as a PNG data URL, so content.json and the
// page stay small.

#include <optional>
#include <string>
#include <string_view>

namespace launcher_core {

// "data:image/png;base64,..." of the picture, shrunk by area averaging when a
// side exceeds 96 pixels; none for an unknown or undecodable picture.
std::optional<std::string> icon_data_url_from_bytes(std::string_view bytes);

}  // namespace launcher_core
