#include "tests/support/test_pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace vantorel_test {

std::string picture_bytes(int width, int height, const char* format, bool alpha, Rgba colour) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha ? TRUE : FALSE, 8, width, height);
  if (pixbuf == nullptr) throw std::runtime_error("no pixbuf");
  gdk_pixbuf_fill(
      pixbuf, (guint32{colour.r} << 24) | (guint32{colour.g} << 16) | (guint32{colour.b} << 8) | colour.a);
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

namespace {

std::uint32_t crc32_of(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

}  // namespace

std::string png_declaring(std::uint32_t width, std::uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr = "IHDR";
  put_u32(ihdr, width);
  put_u32(ihdr, height);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  put_u32(out, 13);
  out += ihdr;
  put_u32(out, crc32_of(ihdr));
  // The decoder reports the size once it reaches the first pixel chunk.
  const std::string idat = std::string("IDAT") + std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
  put_u32(out, 8);
  out += idat;
  put_u32(out, crc32_of(idat));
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
  const guchar* pixel = gdk_pixbuf_read_pixels(pixbuf) +
                        (info.height / 2) * gdk_pixbuf_get_rowstride(pixbuf) +
                        (info.width / 2) * info.channels;
  info.centre = Rgba{pixel[0], pixel[1], pixel[2], info.channels == 4 ? pixel[3] : std::uint8_t{255}};
  g_object_unref(pixbuf);
  return info;
}

}  // namespace vantorel_test
