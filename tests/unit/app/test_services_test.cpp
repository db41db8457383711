// The file of service addresses that end-to-end tests hand to automation mode.
#include "app/startup/test_services.h"

#include <gtest/gtest.h>

using namespace vantorel;

namespace {

// Each value is recognisable, so a test can tell one that was kept from one that the file
// replaced.
launcher_core::Config built_in() {
  launcher_core::Config c;
  c.microsoft_client_id = "built-in-id";
  c.cloud_url = "https://cloud.example";
  c.update_url = "https://cloud.example/updates/latest.json";
  c.update_public_key = "key";
  return c;
}

}  // namespace

TEST(TestServices, OnlyAutomationModeTakesTheFile) {
  // The file counts only when --automation stands somewhere among the arguments, before or after
  // it, and when a path follows --test-services. In the fourth case the flag is last, so there is
  // no path to take.
  const std::vector<std::pair<Arguments, std::optional<std::filesystem::path>>> cases = {
      {{"--automation", "--test-services", "/t/services.json"}, "/t/services.json"},
      {{"--test-services", "/t/services.json", "--data", "/d", "--automation"}, "/t/services.json"},
      {{"--test-services", "/t/services.json"}, std::nullopt},
      {{"--automation", "--test-services"}, std::nullopt},
      {{"--automation"}, std::nullopt},
  };
  for (const auto& [args, file] : cases) EXPECT_EQ(test_services_file(args), file) << args.size();
}

TEST(TestServices, TheFileMovesNamedServicesAndConfigurationValues) {
  // The file is laid over the built-in configuration: what it names is replaced and the rest
  // stays. Here the endpoints section names two services and the config section two values, and
  // the cloud address is given only as a configuration value.
  const auto services = parse_test_services(
      R"({"endpoints": {"modrinth": "http://127.0.0.1:4001", "vendorMeta": "http://127.0.0.1:4002"},
          "config": {"microsoftClientId": "00000000-0000-4000-8000-000000000000",
                     "cloudUrl": "http://127.0.0.1:4003"}})",
      built_in());
  ASSERT_TRUE(services) << services.error().debug();
  EXPECT_EQ(services->endpoints.modrinth, "http://127.0.0.1:4001");
  EXPECT_EQ(services->endpoints.vendor_meta, "http://127.0.0.1:4002");
  EXPECT_EQ(services->endpoints.libraries, "https://libraries.minecraft.net") << "an unnamed service stays";
  EXPECT_EQ(services->config.microsoft_client_id, "00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(services->config.update_public_key, "key") << "an unnamed value stays";
  // The cloud follows the configured address; the feed keeps the built-in one.
  EXPECT_EQ(services->endpoints.cloud, "http://127.0.0.1:4003");
  EXPECT_EQ(services->endpoints.update_feed, "https://cloud.example/updates/latest.json");
  // Moved hosts route the addresses that vendor documents carry.
  EXPECT_EQ(services->endpoints.route("https://api.modrinth.com/v2/project/x"), "http://127.0.0.1:4001/v2/project/x");
}

// Both sections give an address for the update feed. The configuration keeps port 1 as written,
// while the endpoint table takes port 2, so the more specific entry decides where requests go.
TEST(TestServices, AnEndpointNamedInTheFileWinsOverTheConfiguration) {
  const auto services = parse_test_services(
      R"({"config": {"updateUrl": "http://127.0.0.1:1/a.json"}, "endpoints": {"updateFeed": "http://127.0.0.1:2/b.json"}})",
      built_in());
  ASSERT_TRUE(services) << services.error().debug();
  EXPECT_EQ(services->config.update_url, "http://127.0.0.1:1/a.json");
  EXPECT_EQ(services->endpoints.update_feed, "http://127.0.0.1:2/b.json");
}

TEST(TestServices, AMistypedOrMalformedFileFails) {
  // The second text of a pair is a fragment the message must contain, not the whole message.
  // Unknown keys are errors rather than ignored, and case matters: cloudURL is not cloudUrl.
  // Otherwise a misspelt name would leave a test talking to the real service.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"endpoints": {"modrinht": "http://x"}})", "unknown endpoints key `modrinht`"},
      {R"({"config": {"cloudURL": "http://x"}})", "unknown config key `cloudURL`"},
      {R"({"endpoints": {"modrinth": 5}})", "invalid type"},
      {R"([1])", "invalid type"},
      {R"({"endpoints": )", ""},
  };
  for (const auto& [text, message] : cases) {
    const auto services = parse_test_services(text, built_in());
    ASSERT_FALSE(services) << text;
    EXPECT_EQ(services.error().code(), "data") << text;
    EXPECT_NE(services.error().message().find(message), std::string::npos) << services.error().message();
  }
}

// An unreadable file answers "io", which sets it apart from the "data" of a file that was read but
// makes no sense. The path must not exist on the machine running the test.
TEST(TestServices, AFileThatCannotBeReadFails) {
  const auto services = read_test_services("/nonexistent/services.json", built_in());
  ASSERT_FALSE(services);
  EXPECT_EQ(services.error().code(), "io");
}
