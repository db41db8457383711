#pragma once
// What makes bytes a skin picture, and the data URL form in which pictures
// travel to and from the page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/closet/skin_model.h"
#include "core/error.h"

namespace launcher_core {

inline constexpr std::string_view kPngDataUrlPrefix = "data:image/png;base64,";

// The prefix and the standard Base64 of the bytes, whatever they are.
std::string png_data_url(std::string_view bytes);

// A decoded picture as 8-bit RGBA rows, top row first.
struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
  std::uint8_t alpha(int x, int y) const {
    return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)) *
                    4 +
                3];
  }
};

// Decodes a whole picture (the format found from its signature). Data with
// the decoder's message when it cannot.
Result<RgbaPicture> decode_picture(std::string_view bytes);

// A PNG that decodes completely and is 64 pixels wide and 64 or 32 high. The
// size is taken from the header first, so a picture of another size is never
// fully decoded.
bool is_skin_png(std::string_view bytes);

// The PNG bytes of a data URL, exactly as they came. InvalidSkin unless the
// text is the PNG prefix and canonical Base64 of bytes that pass is_skin_png.
Result<std::string> decode_skin(std::string_view text);

// Slim when a 64-high picture has column 55 fully transparent in rows 20 to 31.
SkinModel guess_skin_model(const RgbaPicture& picture);

}  // namespace launcher_core
