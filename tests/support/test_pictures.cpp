#include "tests/support/test_pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace vantorel_test {

std::string picture_bytes(int width, int height, const char* format, bool alpha, Rgba colour) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha ? TRUE : FALSE, 8, width, height);
  if (pixbuf == nullptr) throw std::runtime_error("no pixbuf");
  gdk_pixbuf_fill(pixbuf, (guint32{colour.r} << 24) | (guint32{colour.g} << 16) | (guint32{colour.b} << 8) |
                              colour.a);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    const std::string message = error != nullptr ? error->message : "save failed";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error(message);
  }
  std::string out(buffer, size);
  g_free(buffer);
  return out;
}

void write_png(const std::filesystem::path& path, int width, int height, bool alpha, Rgba colour) {
  write_text(path, picture_bytes(width, height, "png", alpha, colour));
}

PictureInfo inspect_picture(const std::filesystem::path& path) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (pixbuf == nullptr) {
    const std::string message = error != nullptr ? error->message : "not a picture";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error(message);
  }
  PictureInfo info;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), nullptr, nullptr);
  if (format != nullptr) {
    gchar* name = gdk_pixbuf_format_get_name(format);
    info.format = name;
    g_free(name);
  }
  info.width = gdk_pixbuf_get_width(pixbuf);
  info.height = gdk_pixbuf_get_height(pixbuf);
  info.channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixel = gdk_pixbuf_read_pixels(pixbuf) + (info.height / 2) * gdk_pixbuf_get_rowstride(pixbuf) +
                        (info.width / 2) * info.channels;
  info.centre = Rgba{pixel[0], pixel[1], pixel[2], info.channels == 4 ? pixel[3] : std::uint8_t{255}};
  g_object_unref(pixbuf);
  return info;
}

}  // namespace vantorel_test
