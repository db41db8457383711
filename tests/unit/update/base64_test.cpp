/*
 * Checks Base64 in both directions and that decoding accepts a single spelling for each value.
 */
#include "core/text/base64.h"

#include <gtest/gtest.h>

using namespace launcher_core;

TEST(Base64, EncodesBothAlphabetsAndDecodesWhatItEncodes) {
  // The bytes fb ff split into the six-bit values 62, 63 and 60, which covers both characters that
  // differ between the alphabets.
  const std::pair<const char*, const char*> standard[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="}};
  for (const auto& [bytes, text] : standard) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode(text), std::string(bytes));
  }
  EXPECT_EQ(base64_encode("\xfb\xff", Base64Alphabet::UrlSafeUnpadded), "-_8");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(base64_decode(base64_encode(all)), all);
}

TEST(Base64, RefusesEveryTextThatIsNotTheOneStandardSpelling) {
  // "Zh==" carries the same byte as "Zg==" but has unused bits set, so it is refused.
  for (const char* text : {"Zg", "Zg=", "Zm9", "Z===", "Zg==Zg==", "Zm=v", "Zh==", "Zm9=", "-_8=", "Zm9v\n",
                           " Zm9v", "Zm 9v", "===="}) {
    EXPECT_FALSE(base64_decode(text).has_value()) << text;
  }
}
