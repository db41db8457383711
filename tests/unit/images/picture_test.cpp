/*
 * Runs the picture functions as a chain, from decoding through scaling and dropping alpha to a
 * JPEG, where each result is checked before the next step uses it. The other tests cover refusals:
 * a declared size above the pixel limit, which the caller may set, and bytes the decoder cannot
 * read.
 */
#include "core/images/picture.h"

#include <gtest/gtest.h>

#include "tests/support/test_pictures.h"

using namespace launcher_core;

using vantorel_test::png_declaring;

TEST(Picture, DecodesScalesAndEncodes) {
  auto picture = decode_picture(vantorel_test::picture_bytes(64, 32, "png", true), "png");
  ASSERT_TRUE(picture) << picture.error().debug();
  EXPECT_EQ(picture->width(), 64);
  EXPECT_EQ(picture->height(), 32);
  EXPECT_TRUE(picture->has_alpha());
  auto scaled = scale_picture(*picture, 16, 8);
  ASSERT_TRUE(scaled);
  // JPEG stores no alpha channel, so it is dropped before encoding.
  auto rgb = without_alpha(*scaled);
  ASSERT_TRUE(rgb);
  EXPECT_FALSE(rgb->has_alpha());
  EXPECT_EQ(rgb->width(), 16);
  auto jpeg = encode_jpeg(*rgb, 75);
  ASSERT_TRUE(jpeg);
  // A JPEG starts with the marker FF D8 followed by the FF of the next marker.
  EXPECT_EQ(jpeg->substr(0, 3), std::string("\xFF\xD8\xFF", 3));
}

TEST(Picture, TheDeclaredSizeIsCheckedBeforeDecoding) {
  // 60000 x 60000 RGBA would need over 13 GiB.
  auto refused = decode_picture(png_declaring(60000, 60000), "png");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Data);
  EXPECT_EQ(refused.error().text(), "the picture is too large to decode (60000 x 60000 pixels)");
  // The bound is the caller's.
  DecodeRules rules;
  // 20 x 10 is 200 pixels, so 199 refuses the picture and 200 admits it: the limit itself is
  // allowed.
  rules.max_pixels = 199;
  refused = decode_picture(vantorel_test::picture_bytes(20, 10, "png"), "png", rules);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "the picture is too large to decode (20 x 10 pixels)");
  rules.max_pixels = 200;
  EXPECT_TRUE(decode_picture(vantorel_test::picture_bytes(20, 10, "png"), "png", rules));
}

TEST(Picture, UndecodableBytesGiveTheDecodersMessage) {
  // The 33 bytes are the 8-byte signature and the 25-byte header chunk: a size within the limit,
  // but no pixels after it.
  for (const std::string& bytes :
       {std::string("not a picture"), png_declaring(10, 10).substr(0, 33), std::string()}) {
    auto refused = decode_picture(bytes, "png");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Data);
    EXPECT_FALSE(refused.error().text().empty());
  }
}
