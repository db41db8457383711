/*
 * Makes pictures for tests and reads them back. gdk-pixbuf encodes and decodes whole pictures,
 * libpng writes large ones row by row, and PNGs that must declare something untrue are put
 * together from single chunks. The chunk builder also serves callers who want to splice extra
 * chunks into a finished PNG.
 */
#include "tests/support/test_pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vantorel_test {

std::string picture_bytes(int width, int height, const char* format, bool alpha, Rgba colour) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha ? TRUE : FALSE, 8, width, height);
  if (pixbuf == nullptr) throw std::runtime_error("no pixbuf");
  // The fill colour is packed as red, green, blue, alpha from the top byte down: 255, 128, 0, 255
  // gives 0xFF8000FF. Widening to 32 bits before shifting keeps a high red value out of the sign
  // bit of an int.
  gdk_pixbuf_fill(
      pixbuf, (guint32{colour.r} << 24) | (guint32{colour.g} << 16) | (guint32{colour.b} << 8) | colour.a);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, &error, nullptr);
  // Released before the result is looked at, so both the failing and the normal way out are
  // covered.
  g_object_unref(pixbuf);
  if (!saved) {
    const std::string message = error != nullptr ? error->message : "save failed";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error(message);
  }
  // Encoded pictures contain zero bytes, so the copy goes by size and not up to a terminator.
  std::string out(buffer, size);
  g_free(buffer);
  return out;
}

namespace {

std::uint32_t crc32_of(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
    // constant is mixed in only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Highest byte first, as PNG stores its numbers: 258 becomes 0, 0, 1, 2.
void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

}  // namespace

std::string png_chunk(std::string_view type, std::string_view data, std::optional<std::uint32_t> declared) {
  std::string out;
  // The length counts the data alone, not the type or the checksum. The checksum below covers the
  // real type and data, so a false length does not make it wrong.
  put_u32(out, declared.value_or(static_cast<std::uint32_t>(data.size())));
  const std::string body = std::string(type) + std::string(data);
  out += body;
  put_u32(out, crc32_of(body));
  return out;
}

std::string png_declaring(std::uint32_t width, std::uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  put_u32(ihdr, width);
  put_u32(ihdr, height);
  // The explicit length keeps the zero bytes; without it the string would end at the first of
  // them.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  out += png_chunk("IHDR", ihdr);
  // The decoder reports the size once it reaches the first pixel chunk.
  out += png_chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  // No end chunk follows, so these bytes serve for reading the declared size and not as a complete
  // picture.
  return out;
}

std::string png_with_chunks_after_header(const std::string& png, const std::string& chunks) {
  // The signature, then the header chunk: length, type, 13 bytes, checksum.
  constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;
  // The first chunk's type stands at offset 12, after 8 signature bytes and 4 length bytes. The
  // size is checked first, so compare never gets a position past the end.
  if (png.size() < kHeaderEnd || png.compare(12, 4, "IHDR") != 0) throw std::runtime_error("not a PNG");
  // The first 33 bytes stay in front; the rest of the PNG follows the new chunks unchanged.
  return png.substr(0, kHeaderEnd) + chunks + png.substr(kHeaderEnd);
}

std::string deflated_text(std::size_t inflated) {
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("no deflate");
  std::string piece(64 * 1024, 'a');
  std::string out;
  unsigned char buffer[64 * 1024];
  std::size_t left = inflated;
  // Runs once even for a size of 0, so an empty text still gets a finished stream. 150000 bytes go
  // in as 65536, 65536 and 18928, and only the last round, with nothing left, asks deflate to
  // finish.
  do {
    const std::size_t now = std::min(left, piece.size());
    left -= now;
    stream.next_in = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_in = static_cast<uInt>(now);
    // A completely filled buffer may mean that more output is waiting, so deflate is called again
    // until it leaves room; by then it has also taken all of this round's input.
    do {
      stream.next_out = buffer;
      stream.avail_out = sizeof buffer;
      deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (left > 0);
  deflateEnd(&stream);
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
  // The caller owns the pixbuf and must unref it.
  return pixbuf;
}

Rgba pixel_of(GdkPixbuf* pixbuf, int x, int y) {
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  // Rows can be padded, so the step down is the row stride and not width times channels: 5 pixels
  // of 3 channels fill 15 bytes, but the next row may start at byte 16.
  const guchar* p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * channels;
  // A picture without an alpha channel counts as opaque. The values are copied, so the pixbuf may
  // be released afterwards.
  return Rgba{p[0], p[1], p[2], channels == 4 ? p[3] : std::uint8_t{255}};
}

}  // namespace

PictureInfo inspect_picture(const std::filesystem::path& path) {
  GdkPixbuf* pixbuf = load_pixbuf(path);
  PictureInfo info;
  // The decoded pixbuf does not say which format it came from, so the file is examined a second
  // time. The format object belongs to the library, while its name is a copy to be freed.
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), nullptr, nullptr);
  if (format != nullptr) {
    gchar* name = gdk_pixbuf_format_get_name(format);
    info.format = name;
    g_free(name);
  }
  info.width = gdk_pixbuf_get_width(pixbuf);
  info.height = gdk_pixbuf_get_height(pixbuf);
  info.channels = gdk_pixbuf_get_n_channels(pixbuf);
  // With an even size this is the pixel just right of and below the middle: a 4 by 4 picture gives
  // (2, 2).
  info.centre = pixel_of(pixbuf, info.width / 2, info.height / 2);
  g_object_unref(pixbuf);
  return info;
}

// Decodes the whole file for one pixel. The position must lie inside the picture, as it is not
// checked against the size.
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
    // An odd width gives the middle column to the right: of 5 columns, 0 and 1 are left and 2 to 4
    // are right.
    const Rgba& c = x < width / 2 ? left : right;
    row[static_cast<std::size_t>(x) * 3] = c.r;
    row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
    row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
  }
  // libpng reports an error by jumping back here, which skips destructors. The row is therefore
  // built before this point, and no C++ object that needs destroying should be created between
  // here and the last libpng call.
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
  // Gives 7 for Adam7 and 1 otherwise. libpng picks the pixels that belong to each pass itself, so
  // every pass must be handed all the rows at full width.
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
