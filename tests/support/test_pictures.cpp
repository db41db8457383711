#include "tests/support/test_pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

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

namespace {

// The decoded picture of a file; throws when it is no picture.
GdkPixbuf* load_pixbuf(const std::filesystem::path& path) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (pixbuf == nullptr) {
    const std::string message = error != nullptr ? error->message : "not a picture";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error(message);
  }
  return pixbuf;
}

Rgba pixel_of(GdkPixbuf* pixbuf, int x, int y) {
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * channels;
  return Rgba{p[0], p[1], p[2], channels == 4 ? p[3] : std::uint8_t{255}};
}

}  // namespace

PictureInfo inspect_picture(const std::filesystem::path& path) {
  GdkPixbuf* pixbuf = load_pixbuf(path);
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
  info.centre = pixel_of(pixbuf, info.width / 2, info.height / 2);
  g_object_unref(pixbuf);
  return info;
}

Rgba pixel_at(const std::filesystem::path& path, int x, int y) {
  GdkPixbuf* pixbuf = load_pixbuf(path);
  const Rgba pixel = pixel_of(pixbuf, x, y);
  g_object_unref(pixbuf);
  return pixel;
}

void write_png_halves(const std::filesystem::path& path, int width, int height, Rgba left, Rgba right,
                      bool interlaced) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write the picture");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    const Rgba& c = x < width / 2 ? left : right;
    row[static_cast<std::size_t>(x) * 3] = c.r;
    row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
    row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("cannot encode the picture");
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  // Every row is the same, so each pass takes its pixels from the one row.
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

}  // namespace vantorel_test
