/*
 * Moves skin pictures between PNG bytes, data URL text and RGBA pixels, and tells from the pixels
 * which arm model a skin suits. Text from the page goes through decode_skin, which strips the
 * prefix, decodes the Base64 and has is_skin_png judge the bytes, so the caller gets the original
 * bytes and not a re-encoded picture. guess_skin_model works on pixels, which the one-argument
 * decode_picture supplies.
 */
#include "core/closet/skin_picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "core/images/picture.h"
#include "core/text/base64.h"

namespace launcher_core {

namespace {

bool is_skin_size(PictureSize size) {
  return size.width == 64 && (size.height == 64 || size.height == 32);
}

RgbaPicture to_rgba(GdkPixbuf* pixbuf) {
  RgbaPicture out;
  out.width = gdk_pixbuf_get_width(pixbuf);
  out.height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
  std::size_t o = 0;
  for (int y = 0; y < out.height; ++y) {
    // Rows are stepped by the stride because a pixbuf may pad them: 64 pixels of 3 channels fill
    // 192 bytes, yet the next row may start later.
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < out.width; ++x) {
      const guchar* p = row + static_cast<std::ptrdiff_t>(x) * channels;
      out.rgba[o++] = p[0];
      out.rgba[o++] = p[1];
      out.rgba[o++] = p[2];
      // Without alpha a pixel has no fourth byte, so p[3] would belong to its neighbour or lie
      // past the data.
      out.rgba[o++] = alpha ? p[3] : 255;
    }
  }
  return out;
}

}  // namespace

std::string png_data_url(std::string_view bytes) {
  return std::string(kPngDataUrlPrefix) + base64_encode(bytes);
}

Result<RgbaPicture> decode_picture(std::string_view bytes) {
  DecodeRules rules;
  rules.whole = true;
  LC_TRY_ASSIGN(const Picture picture, decode_picture(bytes, nullptr, rules));
  return to_rgba(picture.pixbuf());
}

bool is_skin_png(std::string_view bytes) {
  if (!bytes.starts_with("\x89PNG")) return false;
  // A picture of another size is never decoded past its header.
  DecodeRules rules;
  rules.accept_size = is_skin_size;
  rules.whole = true;
  return decode_picture(bytes, nullptr, rules).has_value();
}

Result<std::string> decode_skin(std::string_view text) {
  if (!text.starts_with(kPngDataUrlPrefix)) return fail(ErrorKind::InvalidSkin);
  auto bytes = base64_decode_canonical(text.substr(kPngDataUrlPrefix.size()));
  if (!bytes || !is_skin_png(*bytes)) return fail(ErrorKind::InvalidSkin);
  return std::move(*bytes);
}

SkinModel guess_skin_model(const RgbaPicture& picture) {
  // RgbaPicture::alpha checks no bounds, so column 55 has to exist before the loop reads it.
  if (picture.height != 64 || picture.width <= 55) return SkinModel::Classic;
  for (int y = 20; y <= 31; ++y) {
    if (picture.alpha(55, y) != 0) return SkinModel::Classic;
  }
  return SkinModel::Slim;
}

}  // namespace launcher_core
