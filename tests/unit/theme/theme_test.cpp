/*
 * Pins the stored form of a theme: which JSON read_theme accepts, how its refusals are worded and
 * the exact text theme_to_json writes. Reading is strict about types, variant names and repeated
 * keys, but lets unknown keys and out-of-range numbers through. The reading tests start from text,
 * which is parsed first and then handed to read_theme.
 */
#include "core/instances/theme.h"

#include <gtest/gtest.h>

#include "core/fs/files.h"
#include "core/json/json_value.h"

using namespace launcher_core;

namespace {
// A syntax error and a refusal by read_theme come back through the same Result, so a test sees
// whichever happened first.
Result<Theme> read(const std::string& text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(value.error());
  return read_theme(*value);
}
}  // namespace

TEST(ThemeRecord, EmptyFormsReadAsTheDefaultLook) {
  // The empty array is the positional form with no values given, so it leaves the defaults just as
  // the empty object does.
  for (const char* text : {"{}", "[]"}) {
    auto theme = read(text);
    ASSERT_TRUE(theme) << theme.error().debug();
    EXPECT_EQ(*theme, Theme{});
  }
}

TEST(ThemeRecord, ArrayFormFillsFieldsInOrder) {
  auto theme = read(R"(["image", "snow"])");
  ASSERT_TRUE(theme) << theme.error().debug();
  // Values missing at the end of the array keep their defaults, so only the first two fields
  // differ.
  Theme expected;
  expected.background = Background::Image;
  expected.effect = Effect::Snow;
  EXPECT_EQ(*theme, expected);
  // The written form has thirteen keys and this array has fourteen values: the first thirteen
  // reach as far as title, and the 4 is one too many.
  auto too_long = read(R"([[], "aurora", [], null, "plain", {}, {}, 1, 2, 3, {}, {}, {}, 4])");
  ASSERT_FALSE(too_long);
  EXPECT_TRUE(too_long.error().text().starts_with("invalid length 14")) << too_long.error().text();
}

TEST(ThemeRecord, ValuesAreReadAsStoredWithoutBounds) {
  // An angle of 361, a zoom of 0, the colour "#zzzzzz" and a list of five colours all pass, since
  // only the type of a value is checked here.
  auto theme = read(R"({"angle": 361, "accent": null, "colors": ["#zzzzzz", "x", "y", "z", "w"], "extra": 1,
                        "picture": {"fit": {"tile": null}, "zoom": 0}, "images": {"icon": null, "logo": "a.png"},
                        "title": {"uppercase": true, "color": "#A1b2C3"}})");
  ASSERT_TRUE(theme) << theme.error().debug();
  EXPECT_EQ(theme->angle, 361);
  EXPECT_FALSE(theme->accent);
  EXPECT_EQ(theme->colors.size(), 5u);
  // A variant may be given as a plain string or as an object with its name as the single key and
  // null as the value.
  EXPECT_EQ(theme->picture.fit, Fit::Tile);
  EXPECT_EQ(theme->picture.zoom, 0);
  EXPECT_EQ(theme->images.logo, "a.png");
  EXPECT_FALSE(theme->images.icon);
  EXPECT_TRUE(theme->title.uppercase);
  EXPECT_EQ(theme->title.color, "#A1b2C3");
  // The unknown key is gone once written again.
  EXPECT_EQ(compact_json(theme_to_json(*theme)).find("extra"), std::string::npos);
}

TEST(ThemeRecord, RefusedValuesNameWhatWasExpected) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The limits of u16 are 0 and 65535, so -1 and 70000 are invalid values. 50.0 is an invalid type
  // even though it is a whole number, because the way the number is written decides.
  const Case cases[] = {
      {R"({"angle": -1})", "invalid value: integer `-1`, expected u16"},
      {R"({"angle": 70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"angle": 15.5})", "invalid type: floating point `15.5`, expected u16"},
      {R"({"shade": 50.0})", "invalid type: floating point `50.0`, expected u16"},
      {R"({"colors": null})", "invalid type: null, expected a sequence"},
      {R"({"picture": {"fit": "Cover"}})",
       "unknown variant `Cover`, expected one of `cover`, `contain`, `tile`"},
      {R"({"picture": {"fit": {"tile": 1}}})", "invalid type: integer `1`, expected unit variant"},
      {R"({"picture": {"fit": {"tile": null, "cover": null}}})",
       "invalid value: map, expected map with a single key"},
      {R"({"picture": {"fit": 3}})", "invalid type: integer `3`, expected string or map"},
      {R"({"banner": "tall"})", "invalid type: string \"tall\", expected struct Banner"},
      {R"({"title": {"uppercase": 1}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"blur": 1, "blur": 2})", "duplicate field `blur`"},
      {R"(5)", "invalid type: integer `5`, expected struct Theme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto theme = read(c.text);
    ASSERT_FALSE(theme);
    EXPECT_EQ(theme.error().kind(), ErrorKind::Data);
    // The error text may go on after the message, so only its start is compared.
    EXPECT_TRUE(theme.error().text().starts_with(c.message)) << theme.error().text();
  }
}

TEST(ThemeRecord, WrittenWithEveryKeyInDeclarationOrder) {
  // The output is compared as text, not as parsed JSON, so the order of keys counts, and unset
  // fields must appear as null instead of being left out.
  EXPECT_EQ(
      compact_json(theme_to_json(Theme{})),
      R"({"background":"none","effect":"aurora","colors":[],"accent":null,"logo":"plain",)"
      R"("images":{"background":null,"banner":null,"logo":null,"icon":null},)"
      R"("motion":{"speed":100,"size":100,"strength":100},"angle":150,"shade":35,"blur":0,)"
      R"("picture":{"fit":"cover","x":50,"y":50,"zoom":100},)"
      R"("banner":{"frame":{"fit":"cover","x":50,"y":50,"zoom":100},"height":220,"shade":60},)"
      R"("title":{"font":"display","align":"left","color":null,"size":100,"spacing":10,"uppercase":false}})");
}
