#include "core/config.h"

#include <thread>

#include <gtest/gtest.h>

using namespace launcher_core;

TEST(Config, EmptyObjectGivesFiveEmptyTexts) {
  auto c = parse_config("{}");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->microsoft_client_id, "");
  EXPECT_EQ(c->cloud_url, "");
  EXPECT_EQ(c->discord_app_id, "");
  EXPECT_EQ(c->update_url, "");
  EXPECT_EQ(c->update_public_key, "");
}

TEST(Config, UnknownKeysAreIgnored) {
  auto c = parse_config(R"({"cloudUrl": "https://c.example", "later": {"any": [1, 2]}})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->cloud_url, "https://c.example");
}

TEST(Config, EmbeddedDocumentParsesOnceWithItsFiveKeys) {
  const Config* seen[2] = {};
  std::thread a([&] { seen[0] = &config(); });
  std::thread b([&] { seen[1] = &config(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_TRUE(config().cloud_url.starts_with("https://"));
  EXPECT_NE(embedded_config_text().find("\"microsoftClientId\""), std::string_view::npos);
}

TEST(ConfigDeathTest, InvalidDocumentStopsTheProgram) {
  EXPECT_DEATH(parse_config_or_exit(R"({"discordAppId": 1234567890123456789})"),
               "config/launcher.json is not valid: invalid type: integer `1234567890123456789`, expected a string");
  EXPECT_DEATH(parse_config_or_exit(R"({"cloudUrl": "a", "cloudUrl": "b"})"),
               "config/launcher.json is not valid: duplicate field `cloudUrl`");
}
