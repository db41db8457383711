#include "core/images/picture.h"

#include <gtest/gtest.h>


#include "tests/support/test_pictures.h"

using namespace launcher_core;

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

// A PNG whose header declares the given size but which carries almost no
// pixel data: what a decompression bomb looks like before decoding.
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

}  // namespace

TEST(Picture, DecodesScalesAndEncodes) {
  auto picture = decode_picture(vantorel_test::picture_bytes(64, 32, "png", true), "png");
  ASSERT_TRUE(picture) << picture.error().debug();
  EXPECT_EQ(picture->width(), 64);
  EXPECT_EQ(picture->height(), 32);
  EXPECT_TRUE(picture->has_alpha());
  auto scaled = scale_picture(*picture, 16, 8);
  ASSERT_TRUE(scaled);
  auto rgb = without_alpha(*scaled);
  ASSERT_TRUE(rgb);
  EXPECT_FALSE(rgb->has_alpha());
  EXPECT_EQ(rgb->width(), 16);
  auto jpeg = encode_jpeg(*rgb, 75);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->substr(0, 3), std::string("\xFF\xD8\xFF", 3));
}

TEST(Picture, TheDeclaredSizeIsCheckedBeforeDecoding) {
  // 60000 x 60000 RGBA would need over 13 GiB.
  auto refused = decode_picture(png_declaring(60000, 60000), "png");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Data);
  EXPECT_EQ(refused.error().text(), "the picture is too large to decode (60000 x 60000 pixels)");
  // The bound is the caller's.
  refused = decode_picture(vantorel_test::picture_bytes(20, 10, "png"), "png", 199);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "the picture is too large to decode (20 x 10 pixels)");
  EXPECT_TRUE(decode_picture(vantorel_test::picture_bytes(20, 10, "png"), "png", 200));
}

TEST(Picture, UndecodableBytesGiveTheDecodersMessage) {
  for (const std::string& bytes : {std::string("not a picture"), png_declaring(10, 10).substr(0, 33), std::string()}) {
    auto refused = decode_picture(bytes, "png");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Data);
    EXPECT_FALSE(refused.error().text().empty());
  }
}
