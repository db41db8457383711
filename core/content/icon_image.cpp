/*
 * Turns raw picture bytes into a small data URL in a chain: check the signature, decode, shrink,
 * add alpha, encode as PNG, then base64. The first step that fails ends the chain with no value,
 * so a caller gets a complete URL or none.
 */
#include "core/content/icon_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>

#include "core/images/picture.h"
#include "core/text/base64.h"

namespace launcher_core {

namespace {

constexpr int kIconSide = 96;

bool known_picture(std::string_view b) {
  const auto starts = [&](std::string_view magic) { return b.starts_with(magic); };
  if (starts("\x89PNG\r\n\x1a\n")) return true;
  if (starts("\xff\xd8\xff")) return true;
  if (starts("GIF87a") || starts("GIF89a")) return true;
  // RIFF also wraps other formats such as WAV, so bytes 8 to 11 must name WebP. The size test
  // comes first because substr throws when its start lies past the end.
  return b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP";
}

int scaled_side(int side, double ratio) {
  return std::max(1, static_cast<int>(std::lround(side * ratio)));
}

// Tiles filtering averages the source pixels each new pixel covers.
std::optional<Picture> shrunk(const Picture& picture) {
  const int width = picture.width();
  const int height = picture.height();
  if (std::max(width, height) <= kIconSide) return picture;
  // The smaller ratio makes both sides fit: 192 by 128 takes 0.5 over 0.75 and becomes 96 by 64.
  const double ratio =
      std::min(static_cast<double>(kIconSide) / width, static_cast<double>(kIconSide) / height);
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(picture.pixbuf(), scaled_side(width, ratio),
                                              scaled_side(height, ratio), GDK_INTERP_TILES);
  if (scaled == nullptr) return std::nullopt;
  return Picture(scaled);
}

}  // namespace

std::optional<std::string> icon_data_url_from_bytes(std::string_view bytes) {
  if (!known_picture(bytes)) return std::nullopt;
  const auto decoded = decode_picture(bytes, nullptr);
  if (!decoded) return std::nullopt;
  const auto small = shrunk(*decoded);
  if (!small) return std::nullopt;
  const auto rgba = with_alpha(*small);
  if (!rgba) return std::nullopt;
  const auto png = encode_png(*rgba);
  if (!png) return std::nullopt;
  return "data:image/png;base64," + base64_encode(*png);
}

}  // namespace launcher_core
