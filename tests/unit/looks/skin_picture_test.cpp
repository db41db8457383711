/*
 * Checks the base64 text, the PNG data address, the test for skin pictures and the guess of the
 * skin model on bytes made in memory. The cases build on one another: a data address holds base64,
 * decode_skin undoes it and refuses pictures that are not skins, and the model guess works on a
 * decoded picture.
 */
#include "core/closet/skin_picture.h"

#include <gtest/gtest.h>

#include "core/text/base64.h"
#include "tests/unit/looks/test_pictures.h"

using namespace launcher_core;
using namespace vantorel_test;

TEST(Base64, EncodesWithFillAndDecodesOnlyCanonicalText) {
  const std::pair<std::string, std::string> pairs[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xff\xfe\x3e", "//4+"}};
  for (const auto& [bytes, text] : pairs) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode_canonical(text), bytes) << text;
  }
  // Zh== is refused for its leftover bits: h is 33, or 100001, and the last four bits must be zero
  // when one byte remains, as in g, 100000. Zm9= fails in the same way on its last two bits.
  for (const char* bad : {"Zg", "Zg=", "Zh==", "Zm9=", "Zm=v", "Z===", "Zm9v!A==", "Zm 9v", "-_8="}) {
    EXPECT_FALSE(base64_decode_canonical(bad)) << bad;
  }
}

TEST(SkinPicture, DataUrlPrefixIsTheSameForAnyBytes) {
  EXPECT_EQ(png_data_url("GIF8"), "data:image/png;base64,R0lGOA==");
  EXPECT_EQ(png_data_url(""), "data:image/png;base64,");
}

TEST(SkinPicture, OnlyWholePngsOfSkinSizeAreSkins) {
  EXPECT_TRUE(is_skin_png(make_png(64, 64)));
  EXPECT_TRUE(is_skin_png(make_png(64, 32)));
  EXPECT_TRUE(is_skin_png(make_opaque_png(64, 64)));  // colour type is free
  EXPECT_FALSE(is_skin_png(make_png(64, 48)));
  EXPECT_FALSE(is_skin_png(make_png(32, 64)));
  EXPECT_FALSE(is_skin_png(make_png(128, 128)));
  EXPECT_FALSE(is_skin_png(make_jpeg(64, 64)));
  const std::string whole = make_png(64, 64);
  EXPECT_FALSE(is_skin_png(whole.substr(0, whole.size() / 2)));  // cut short
  EXPECT_FALSE(is_skin_png("\x89PNG"));
  EXPECT_FALSE(is_skin_png(""));
}

TEST(SkinPicture, DecodeSkinGivesTheBytesAsTheyCame) {
  const std::string png = make_png(64, 32);
  auto bytes = decode_skin(png_data_url(png));
  ASSERT_TRUE(bytes) << bytes.error().debug();
  EXPECT_EQ(*bytes, png);

  std::string unfilled = png_data_url(png);
  while (unfilled.back() == '=') unfilled.pop_back();
  const std::string refused[] = {
      "data:image/jpeg;base64," + base64_encode(png),
      "DATA:image/png;base64," + base64_encode(png),
      png_data_url(make_png(64, 48)),
      png_data_url(make_jpeg(64, 64)),
      "data:image/png;base64,not base64",
      "",
  };
  for (const auto& text : refused) {
    auto r = decode_skin(text);
    ASSERT_FALSE(r) << text.substr(0, 30);
    EXPECT_EQ(error_to_json(r.error()).dump(), R"({"code":"invalidSkin","detail":"the skin is not valid"})");
  }
  // When the picture's length is a multiple of three there is no fill to strip; the text is then
  // unchanged and would decode, so the check is left out.
  if (unfilled != png_data_url(png)) {
    EXPECT_FALSE(decode_skin(unfilled));
  }
}

TEST(SkinPicture, SlimOnlyWhenColumnFiftyFiveIsFullyTransparent) {
  EXPECT_EQ(guess_skin_model(decode_picture(slim_skin_png()).value()), SkinModel::Slim);
  // A single pixel with alpha 1 in the column is enough for Classic.
  EXPECT_EQ(guess_skin_model(decode_picture(slim_skin_png(1)).value()), SkinModel::Classic);
  // Fully transparent but 32 high, so column 55 does not decide here.
  EXPECT_EQ(
      guess_skin_model(decode_picture(make_png(64, 32, [](int, int) { return std::uint8_t{0}; })).value()),
      SkinModel::Classic);
  EXPECT_EQ(guess_skin_model(decode_picture(make_opaque_png(64, 64)).value()), SkinModel::Classic);
  EXPECT_EQ(decode_picture("not a picture").error().kind(), ErrorKind::Data);
}
