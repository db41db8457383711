#pragma once
// Pictures made and inspected by tests, through the same image library the
// program uses.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel_test {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// The bytes of a picture of one colour in "png" or "jpeg" (alpha only for PNG).
std::string picture_bytes(int width, int height, const char* format, bool alpha = false, Rgba colour = {});
// Writes a PNG of one colour, creating its folders.
void write_png(const std::filesystem::path& path, int width, int height, bool alpha = false,
               Rgba colour = {});

struct PictureInfo {
  std::string format;  // as the library names it: "png", "jpeg", ...
  int width = 0;
  int height = 0;
  int channels = 0;
  Rgba centre;  // the pixel in the middle
};

// A PNG whose header declares the given size but which carries almost no
// pixel data: what a decompression bomb looks like before decoding.
std::string png_declaring(std::uint32_t width, std::uint32_t height);

// One PNG chunk of this type and data. Its length field says `declared`
// when given, whatever the data's own length is.
std::string png_chunk(std::string_view type, std::string_view data,
                      std::optional<std::uint32_t> declared = std::nullopt);

// The PNG with these chunk bytes placed right after its header chunk, where
// a decoder reads them before any pixel.
std::string png_with_chunks_after_header(const std::string& png, const std::string& chunks);

// A zlib stream of `inflated` bytes of text, made a little at a time, so
// that making it never holds the text in memory: what a compressed text
// chunk (zTXt, iTXt) carries.
std::string deflated_text(std::size_t inflated);

// Decodes a file whatever its format; throws when it is no picture.
PictureInfo inspect_picture(const std::filesystem::path& path);

// The pixel at (x, y) of a picture file, whatever its format.
Rgba pixel_at(const std::filesystem::path& path, int x, int y);

// Writes an 8-bit RGB PNG whose left half (columns below width / 2) is one
// colour and right half another, one row at a time: the whole picture is
// never in memory, so a test can make one far larger than it could decode.
// Adam7-interlaced when asked.
void write_png_halves(const std::filesystem::path& path, int width, int height, Rgba left, Rgba right,
                      bool interlaced = false);

}  // namespace vantorel_test
