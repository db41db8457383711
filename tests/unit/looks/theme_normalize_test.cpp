/*
 * Pins how a look is corrected and how it travels to and from its cloud form. normalize_theme
 * either returns a corrected copy of its argument or a data error: numbers are pulled into range,
 * while a malformed colour refuses the look. Writing goes through theme_to_cloud_json, whose exact
 * text is compared, and reading through read_cloud_look, which hands back a plain Theme and
 * answers unusable input with the default one. The tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include "core/fs/files.h"
#include "core/instances/theme.h"
#include "core/json/json_value.h"

using namespace launcher_core;

TEST(ThemeColors, OnlySevenByteHashHexTextsAreColors) {
  for (const char* good : {"#A1b2C3", "#000000", "#ffffff"}) EXPECT_FALSE(bad_color(good)) << good;
  // Length and digits are both tested, and nothing is trimmed: "#a1b2c3 " has eight bytes because
  // of its trailing blank, and "#a1b2cg" has seven but ends in a letter that is no hex digit.
  for (const char* bad : {"#abc", "a1b2c3", "#a1b2c3 ", "#a1b2cg", "", "red", "#a1b2c"}) {
    EXPECT_TRUE(bad_color(bad)) << bad;
  }
}

TEST(ThemeNormalize, KeepsFourColoursAndDropsTheRestUntested) {
  Theme theme;
  // The fifth entry is no colour, yet the call succeeds, so the list has to be cut to four before
  // its colours are tested. The other order would refuse this look.
  theme.colors = {"#111111", "#222222", "#333333", "#444444", "not a colour", "#666666"};
  auto normal = normalize_theme(theme);
  ASSERT_TRUE(normal) << normal.error().debug();
  EXPECT_EQ(normal->colors, (std::vector<std::string>{"#111111", "#222222", "#333333", "#444444"}));
  theme.colors.clear();
  EXPECT_TRUE(normalize_theme(theme));
}

TEST(ThemeNormalize, ABadColourAnywhereRefusesTheWholeLook) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer. A case that captured a
    // variable would not compile here.
    void (*change)(Theme&);
  };
  const Case cases[] = {
      {"first colour",
       [](Theme& t) {
         t.colors = {"#abc", "#A1b2C3"};
       }},
      {"accent", [](Theme& t) { t.accent = "a1b2c3"; }},
      {"title colour", [](Theme& t) { t.title.color = "#a1b2cg"; }},
      {"colour before a bad accent",
       [](Theme& t) {
         t.colors = {"#a1b2c3 "};
         t.accent = "bad";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Theme theme;
    theme.colors = {"#A1b2C3"};
    c.change(theme);
    auto normal = normalize_theme(theme);
    ASSERT_FALSE(normal);
    // The detail says "color" without naming the field, so all four cases expect the same text,
    // including the last one with two bad values.
    EXPECT_EQ(error_to_json(normal.error()).dump(), R"({"code":"data","detail":"color"})");
  }
  // Accent and title colour stay unset here. Absence is accepted, unlike a text that is present
  // but malformed.
  Theme unset;
  unset.colors = {"#A1b2C3"};
  auto normal = normalize_theme(unset);
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->colors.front(), "#A1b2C3");  // stored as it came
}

TEST(ThemeNormalize, NumbersAreBroughtIntoTheirRanges) {
  Theme low;
  for (std::uint16_t* n :
       {&low.motion.speed, &low.motion.size, &low.motion.strength, &low.angle, &low.shade, &low.blur,
        &low.picture.x, &low.picture.y, &low.picture.zoom, &low.banner.frame.x, &low.banner.frame.y,
        &low.banner.frame.zoom, &low.banner.height, &low.banner.shade, &low.title.size, &low.title.spacing}) {
    *n = 0;
  }
  // Starts as a copy of low, then the loop lifts the same sixteen numbers to the top of the 16-bit
  // range. A new numeric field belongs in both lists.
  Theme high = low;
  for (std::uint16_t* n : {&high.motion.speed, &high.motion.size, &high.motion.strength, &high.angle,
                           &high.shade, &high.blur, &high.picture.x, &high.picture.y, &high.picture.zoom,
                           &high.banner.frame.x, &high.banner.frame.y, &high.banner.frame.zoom,
                           &high.banner.height, &high.banner.shade, &high.title.size, &high.title.spacing}) {
    *n = 65535;
  }
  // Picks the numeric parts in a fixed order, since ordered_json keeps keys as inserted. The
  // remaining title and colour members stay out of the comparison.
  const auto compact = [](const Theme& t) {
    auto j = theme_to_json(t);
    return compact_json(nlohmann::ordered_json{{"motion", j["motion"]},
                                               {"angle", j["angle"]},
                                               {"shade", j["shade"]},
                                               {"blur", j["blur"]},
                                               {"picture", j["picture"]},
                                               {"banner", j["banner"]},
                                               {"size", j["title"]["size"]},
                                               {"spacing", j["title"]["spacing"]}});
  };
  // Where the lower bound is above zero the 0 is raised: banner height becomes 120, title size 50,
  // spacing 5. Where it is zero, as for angle and shade, it stays.
  EXPECT_EQ(compact(normalize_theme(low).value()),
            R"({"motion":{"speed":0,"size":25,"strength":0},"angle":0,"shade":0,"blur":0,)"
            R"("picture":{"fit":"cover","x":0,"y":0,"zoom":25},)"
            R"("banner":{"frame":{"fit":"cover","x":0,"y":0,"zoom":25},"height":120,"shade":0},)"
            R"("size":50,"spacing":5})");
  EXPECT_EQ(compact(normalize_theme(high).value()),
            R"({"motion":{"speed":300,"size":300,"strength":200},"angle":360,"shade":90,"blur":40,)"
            R"("picture":{"fit":"cover","x":100,"y":100,"zoom":400},)"
            R"("banner":{"frame":{"fit":"cover","x":100,"y":100,"zoom":400},"height":420,"shade":90},)"
            R"("size":200,"spacing":50})");
  // Values inside their ranges, the enumerations and the pictures pass unchanged.
  Theme inside;
  // 360 is the upper bound itself and must survive as it is, not wrap round to 0.
  inside.angle = 360;
  inside.picture.fit = Fit::Tile;
  inside.title.uppercase = true;
  inside.images.icon = "a.png";
  EXPECT_EQ(normalize_theme(inside).value(), inside);
}

TEST(ThemeCloudLook, EveryObjectListsItsKeysInByteOrder) {
  // The whole text is compared, so a key out of place at any depth fails. For example "background"
  // comes before "banner" because 'c' sorts before 'n' in the third byte.
  const std::string text = theme_to_cloud_json(Theme{}).dump();
  EXPECT_EQ(
      text,
      R"({"accent":null,"angle":150,"background":"none",)"
      R"("banner":{"frame":{"fit":"cover","x":50,"y":50,"zoom":100},"height":220,"shade":60},)"
      R"("blur":0,"colors":[],"effect":"aurora",)"
      R"("images":{"background":null,"banner":null,"icon":null,"logo":null},"logo":"plain",)"
      R"("motion":{"size":100,"speed":100,"strength":100},)"
      R"("picture":{"fit":"cover","x":50,"y":50,"zoom":100},"shade":35,)"
      R"("title":{"align":"left","color":null,"font":"display","size":100,"spacing":10,"uppercase":false}})");
}

TEST(ThemeCloudLook, AReceivedLookIsReadWithoutPicturesAndFallsBackToTheDefault) {
  const auto read = [](const char* text) { return read_cloud_look(json::parse(text).value()); };
  // The images member is a string where an object belongs, yet the other members still count. The
  // shade of 500 comes back as 90, so a received look passes through the same ranges as a local
  // one.
  const Theme look = read(R"({"images":"broken","background":"color","colors":["#010203"],"shade":500})");
  EXPECT_EQ(look.background, Background::Color);
  EXPECT_EQ(look.shade, 90);
  EXPECT_EQ(look.images, Images{});
  EXPECT_EQ(read(R"({"images":{"icon":"x.png"}})"), Theme{});
  // One bad colour costs the whole look: the valid background is dropped with it. The next case
  // shows that enumeration names are matched with their case, so "Color" is unknown.
  EXPECT_EQ(read(R"({"background":"color","colors":["red"]})"), Theme{});
  EXPECT_EQ(read(R"({"background":"Color"})"), Theme{});
  EXPECT_EQ(read(R"([1])"), Theme{});
}

TEST(ThemeCloudLook, TheArrayFormSkipsItsPicturesToo) {
  // Values are taken by position, the first as background and the fifth as logo style. Neither
  // expected value is the default, so a fallback to Theme{} would fail both comparisons.
  const Theme look = read_cloud_look(json::parse(R"(["image", "snow", [], null, "glow", 7])").value());
  EXPECT_EQ(look.background, Background::Image);
  EXPECT_EQ(look.logo, LogoStyle::Glow);
}
