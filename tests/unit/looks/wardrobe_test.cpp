/*
 * Follows a skin profile from the JSON reply to the wardrobe's own JSON. parse_skin_profile reads
 * the reply strictly, wardrobe_of picks the worn skin and takes over the capes, and
 * wardrobe_to_json writes the result. Texture addresses are moved to https on the way, by the rule
 * that rewrite_texture_address shows alone.
 */
#include "core/accounts/skins/wardrobe.h"

#include <gtest/gtest.h>

#include "core/fs/files.h"

using namespace launcher_core;

TEST(Wardrobe, ProfileRepliesReadOnlyWhatTheyNeed) {
  // Blanks around the object are allowed, and absent lists read as empty ones, which gives a null
  // skin rather than an error.
  auto empty = parse_skin_profile(R"(  {"id":"x","name":"Steve"}  )");
  ASSERT_TRUE(empty) << empty.error().debug();
  EXPECT_EQ(compact_json(wardrobe_to_json(wardrobe_of(*empty))), R"({"skin":null,"capes":[]})");

  auto cape = parse_skin_profile(R"({"capes":[{"id":"c","state":"INACTIVE","url":"u"}]})");
  ASSERT_TRUE(cape);
  EXPECT_EQ(cape->capes.front().alias, "");

  struct Case {
    const char* body;
    const char* message;
  };
  // An empty message matches any text, because starts_with("") is true, so the last two cases pin
  // just the error kind. Note that an absent list is fine but a null one is refused.
  const Case refused[] = {
      {R"({"skins":[{"state":"ACTIVE","url":"u"}]})", "missing field `variant`"},
      {R"({"capes":[{"id":"c","url":"u"}]})", "missing field `state`"},
      {R"({"skins":[],"skins":[]})", "duplicate field `skins`"},
      {R"({"skins":null})", "invalid type: null, expected a sequence"},
      {R"({} x)", ""},
      {"", ""},
  };
  for (const auto& c : refused) {
    auto profile = parse_skin_profile(c.body);
    ASSERT_FALSE(profile) << c.body;
    EXPECT_EQ(profile.error().kind(), ErrorKind::Data);
    EXPECT_TRUE(profile.error().text().starts_with(c.message)) << profile.error().text();
  }
}

TEST(Wardrobe, TheFirstActiveSkinIsWornAndOnlySlimInCapitalsIsSlim) {
  const std::pair<const char*, SkinModel> variants[] = {{"SLIM", SkinModel::Slim},
                                                        {"slim", SkinModel::Classic},
                                                        {"Slim", SkinModel::Classic},
                                                        {"CLASSIC", SkinModel::Classic}};
  for (const auto& [variant, model] : variants) {
    // The worn skin sits between an inactive one and a second active one. Taking either neighbour
    // would change the url, and would give Slim where Classic is expected.
    SkinProfile profile{{{"INACTIVE", "http://a", "SLIM"}, {"ACTIVE", "x", variant}, {"ACTIVE", "y", "SLIM"}},
                        {}};
    const auto wardrobe = wardrobe_of(profile);
    ASSERT_TRUE(wardrobe.skin);
    EXPECT_EQ(wardrobe.skin->url, "x");
    EXPECT_EQ(wardrobe.skin->model, model) << variant;
  }
  // Without an active skin none is worn; the inactive one is no substitute.
  EXPECT_FALSE(wardrobe_of(SkinProfile{{{"INACTIVE", "x", "SLIM"}}, {}}).skin);
}

TEST(Wardrobe, CapesKeepTheirOrderAndStatesAndTexturesBecomeHttps) {
  SkinProfile profile;
  profile.skins = {{"ACTIVE", "http://textures.minecraft.net/texture/abc", "CLASSIC"}};
  // Two capes are active at once and both stay so. Unlike skins, capes are not reduced to the
  // first active one.
  profile.capes = {{"c1", "ACTIVE", "http://textures.minecraft.net/texture/c1", "Migrator"},
                   {"c2", "ACTIVE", "http://other.example/http://textures/c2", "Vanilla"},
                   {"c3", "INACTIVE", "https://textures.minecraft.net/texture/c3", ""}};
  EXPECT_EQ(
      compact_json(wardrobe_to_json(wardrobe_of(profile))),
      R"({"skin":{"url":"https://textures.minecraft.net/texture/abc","model":"classic"},"capes":[)"
      R"({"id":"c1","name":"Migrator","url":"https://textures.minecraft.net/texture/c1","active":true},)"
      R"({"id":"c2","name":"Vanilla","url":"http://other.example/https://textures/c2","active":true},)"
      R"({"id":"c3","name":"","url":"https://textures.minecraft.net/texture/c3","active":false}]})");
  EXPECT_EQ(rewrite_texture_address("http://textures.x/http://textures.y"),
            "https://textures.x/http://textures.y");
  EXPECT_EQ(rewrite_texture_address("http://example.com/a"), "http://example.com/a");
}
