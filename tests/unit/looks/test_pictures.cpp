/*
 * Builds a pixel pattern in memory with gdk-pixbuf and encodes it as PNG or JPEG bytes. The public
 * makers differ in size, alpha and format; they pass a freshly filled pixbuf straight to save,
 * which takes it over and frees it.
 */
#include "tests/unit/looks/test_pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>

namespace vantorel_test {

namespace {

std::string save(GdkPixbuf* pixbuf, const char* type) {
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &error, nullptr);
  // Released before the result is looked at, so neither the throw nor the return can leak it.
  g_object_unref(pixbuf);
  if (!ok) {
    const std::string message = error ? error->message : "save failed";
    if (error) g_error_free(error);
    throw std::runtime_error(message);
  }
  std::string out(buffer, size);
  g_free(buffer);
  return out;
}

GdkPixbuf* filled(int width, int height, bool with_alpha, const AlphaAt& alpha) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, with_alpha, 8, width, height);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows may be padded, so the row step is the stride and not width times channels.
      guchar* p = pixels + y * stride + x * channels;
      // Up to 63 the product fits a byte, 63 * 4 = 252; at 64 it wraps to 0 and the pattern
      // repeats.
      p[0] = static_cast<guchar>(x * 4);
      p[1] = static_cast<guchar>(y * 4);
      p[2] = 128;
      if (with_alpha) p[3] = alpha(x, y);
    }
  }
  return pixbuf;
}

}  // namespace

std::string make_png(int width, int height, const AlphaAt& alpha) {
  return save(filled(width, height, true, alpha), "png");
}

std::string make_opaque_png(int width, int height) {
  return save(filled(width, height, false, {}), "png");
}

std::string make_jpeg(int width, int height) {
  return save(filled(width, height, false, {}), "jpeg");
}

std::string slim_skin_png(std::uint8_t alpha_at_55_25) {
  return make_png(64, 64, [=](int x, int y) -> std::uint8_t {
    if (x != 55 || y < 20 || y > 31) return 255;
    return y == 25 ? alpha_at_55_25 : 0;
  });
}

}  // namespace vantorel_test
