/*
 * Checks how the configuration text becomes five text settings: absent keys give empty texts,
 * unknown keys are skipped, and a wrong type or a repeated key ends the program. The shared
 * configuration is compared with a fresh parse of the embedded text.
 */
#include "core/config.h"

#include <string>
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
  // The unknown key holds a nested object with a list, so skipping has to work for values of any
  // shape.
  auto c = parse_config(R"({"cloudUrl": "https://c.example", "later": {"any": [1, 2]}})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->cloud_url, "https://c.example");
}

TEST(Config, EmbeddedDocumentParsesOnceWithItsFiveKeys) {
  const Config* seen[2] = {};
  // Two threads ask for the configuration, possibly at the same moment, and must get the same
  // object. Both are joined before the pointers are compared.
  std::thread a([&] { seen[0] = &config(); });
  std::thread b([&] { seen[1] = &config(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  // The values are the maker's to fill in (empty ones switch a service off);
  // what holds for any build is that the one configuration is the file's.
  const auto file = parse_config(embedded_config_text());
  ASSERT_TRUE(file);
  EXPECT_EQ(config().microsoft_client_id, file->microsoft_client_id);
  EXPECT_EQ(config().cloud_url, file->cloud_url);
  EXPECT_EQ(config().discord_app_id, file->discord_app_id);
  EXPECT_EQ(config().update_url, file->update_url);
  EXPECT_EQ(config().update_public_key, file->update_public_key);
  for (const char* key : {"microsoftClientId", "cloudUrl", "discordAppId", "updateUrl", "updatePublicKey"}) {
    EXPECT_NE(embedded_config_text().find(std::string("\"") + key + "\""), std::string_view::npos) << key;
  }
}

TEST(ConfigDeathTest, InvalidDocumentStopsTheProgram) {
  // EXPECT_DEATH runs the call in a child process and matches its error output. The number is
  // quoted with all its digits.
  EXPECT_DEATH(parse_config_or_exit(R"({"discordAppId": 1234567890123456789})"),
               "config/launcher.json is not valid: invalid type: integer `1234567890123456789`, expected a string");
  EXPECT_DEATH(parse_config_or_exit(R"({"cloudUrl": "a", "cloudUrl": "b"})"),
               "config/launcher.json is not valid: duplicate field `cloudUrl`");
}
