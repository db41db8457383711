// bootstrap and save_settings, called the way the page calls them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/commands/shell_commands.h"
#include "core/instances/instance_store.h"
#include "core/settings.h"
#include "tests/support/command_harness.h"

using namespace vantorel_test;
using Kind = RecordingReply::Kind;
using launcher_core::max_memory_mb;

namespace {

// Parsing into ordered_json keeps the keys in the order the command wrote them. The tests that
// compare dump() texts depend on that, since plain nlohmann::json would sort the keys.
nlohmann::ordered_json answer_json(const RecordingReply::Answer& answer) {
  return nlohmann::ordered_json::parse(answer.text);
}

// The settings text is spliced in unquoted, so it must itself be JSON: {"language": "es"} is sent
// as {"settings":{"language": "es"}}. The kind is checked with EXPECT because ASSERT returns
// without a value and does not compile in a function that returns one; after a failure the answer
// is still parsed.
nlohmann::ordered_json saved(CommandHarness& harness, const std::string& settings) {
  const auto answer = harness.call("save_settings", R"({"settings":)" + settings + "}");
  EXPECT_EQ(answer.kind, Kind::Ok) << answer.text;
  return answer_json(answer);
}

}  // namespace

TEST(Bootstrap, FreshFolderAnswersDefaultsInOrder) {
  CommandHarness harness;
  const auto answer = harness.call("bootstrap", "{}");
  ASSERT_EQ(answer.kind, Kind::Ok) << answer.text;
  const auto reply = nlohmann::ordered_json::parse(answer.text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : reply.items()) keys.push_back(key);
  // Comparing vectors makes the order of the keys part of the contract, not just their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "loginConfigured", "cloudConfigured", "settings",
                                            "memory", "accounts", "instances"}));
  EXPECT_EQ(reply["version"], "0.1.6");
  // Dumps are compared rather than values because they also pin the form of numbers: 1 and 1.0 are
  // equal as JSON values but print differently.
  EXPECT_EQ(reply["settings"].dump(),
            launcher_core::write_settings_json(launcher_core::default_settings()).dump());
  // Only the lower bound is a literal; the other two depend on the machine and are asked for at
  // run time. The nested braces become an object because each inner list is a pair that starts
  // with a string.
  EXPECT_EQ(reply["memory"].dump(),
            nlohmann::ordered_json(
                {{"min", 1024}, {"max", max_memory_mb()}, {"total", launcher_core::total_memory_mb()}})
                .dump());
  EXPECT_EQ(reply["accounts"].dump(), R"({"active":null,"list":[]})");
  EXPECT_EQ(reply["instances"].dump(), "[]");
  // A space inside any value would fail this too, so it holds only while the fresh defaults
  // contain none.
  EXPECT_EQ(answer.text.find(' '), std::string::npos);  // compact
  // Reading writes nothing.
  EXPECT_TRUE(std::filesystem::is_empty(harness.data_dir()));
}

TEST(Bootstrap, ConfigurationDecidesTheTwoFlags) {
  CommandHarness harness;
  struct Case {
    const char* client_id;
    const char* cloud_url;
    bool login;
    bool cloud;
  };
  // The login flag looks at the form of the id: "not-a-uuid" fails, while 32 hex digits pass with
  // or without hyphens, in either case and with spaces around them. The cloud flag does not look
  // at the form, so "x" already counts as configured.
  const Case cases[] = {
      {"", "", false, false},
      {"not-a-uuid", "x", false, true},
      {" 0123456789abcdef0123456789ABCDEF ", "https://cloud.example", true, true},
      {"01234567-89ab-cdef-0123-456789abcdef", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.client_id);
    launcher_core::Config config;
    config.microsoft_client_id = c.client_id;
    config.cloud_url = c.cloud_url;
    // This calls the function behind the command directly, because the configuration has to differ
    // from case to case.
    auto reply = vantorel::commands::bootstrap_for(harness.context().launcher, config);
    ASSERT_TRUE(reply) << reply.error().debug();
    EXPECT_EQ((*reply)["loginConfigured"], c.login);
    EXPECT_EQ((*reply)["cloudConfigured"], c.cloud);
  }
}

TEST(Bootstrap, AnswersStoredDataAsItIs) {
  CommandHarness harness;
  // 100 lies below the 1024 that save_settings enforces, so a bootstrap that applied the bounds
  // while reading would be caught.
  write_text(harness.data_dir() / "settings.json", R"({"memoryMb": 100, "language": "en"})");
  write_text(
      harness.data_dir() / "accounts.json",
      R"({"active": "a1", "list": [{"id": "a1", "name": "Steve"}, {"id": "a2", "name": "Alex", "skin": "s"}]})");
  launcher_core::Instance older;
  older.id = "Older";
  older.name = "Older";
  older.minecraft = "1.20.1";
  older.created = 10;
  launcher_core::Instance newer = older;
  newer.id = newer.name = "Newer";
  newer.created = 20;
  // The older instance is saved first, so an answer in the order of saving would fail the checks
  // on the list below.
  ASSERT_TRUE(launcher_core::save_instance(harness.data_dir(), older));
  ASSERT_TRUE(launcher_core::save_instance(harness.data_dir(), newer));

  const auto reply = answer_json(harness.call("bootstrap", "{}"));
  EXPECT_EQ(reply["settings"]["memoryMb"], 100);  // not corrected by reading
  EXPECT_EQ(reply["settings"]["language"], "en");
  // The account stored without a skin is answered with an explicit null, so the page finds the
  // same keys on both accounts.
  EXPECT_EQ(
      reply["accounts"].dump(),
      R"({"active":"a1","list":[{"id":"a1","name":"Steve","skin":null},{"id":"a2","name":"Alex","skin":"s"}]})");
  ASSERT_EQ(reply["instances"].size(), 2u);
  EXPECT_EQ(reply["instances"][0]["id"], "Newer");
  EXPECT_EQ(reply["instances"][1]["id"], "Older");
  // The instances command must give the same text as the array inside bootstrap, key order
  // included.
  EXPECT_EQ(harness.call("instances", "{}").text, reply["instances"].dump());
}

TEST(Bootstrap, DamagedFilesAnswerTheirErrorAndSaveSettingsRepairs) {
  CommandHarness harness;
  // One unreadable file fails the whole bootstrap; the defaults do not quietly take its place.
  write_text(harness.data_dir() / "settings.json", "{ not json");
  auto answer = harness.call("bootstrap", "{}");
  ASSERT_EQ(answer.kind, Kind::Error) << answer.text;
  EXPECT_EQ(answer_json(answer)["code"], "data");

  // Saving has to work while the old file cannot be parsed. It replaces the whole record, so this
  // is the way out of the error above.
  const auto stored = saved(harness, R"({"welcomed": true})");
  answer = harness.call("bootstrap", "{}");
  ASSERT_EQ(answer.kind, Kind::Ok) << answer.text;
  EXPECT_EQ(answer_json(answer)["settings"], stored);

  // This is valid JSON with a required key missing. It gets the same "data" code as broken syntax,
  // and only the detail tells which field was absent.
  write_text(harness.data_dir() / "accounts.json", R"({"active": null})");
  answer = harness.call("bootstrap", "{}");
  ASSERT_EQ(answer.kind, Kind::Error);
  EXPECT_EQ(answer_json(answer)["code"], "data");
  EXPECT_NE(answer_json(answer)["detail"].get<std::string>().find("missing field `list`"), std::string::npos);
}

TEST(SaveSettings, MemoryIsBroughtIntoItsBounds) {
  CommandHarness harness;
  const std::uint32_t max = max_memory_mb();
  struct Case {
    std::uint64_t given;
    std::uint32_t stored;
  };
  // Values below 1024 rise to it, both bounds are kept as they are, and 4294967295, the largest
  // 32-bit value, falls to the maximum. With a maximum of 8192 it would be stored as 8192.
  const Case cases[] = {{0, 1024}, {1023, 1024}, {1024, 1024}, {max, max}, {4294967295u, max}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const auto reply = saved(harness, R"({"memoryMb": )" + std::to_string(c.given) + "}");
    EXPECT_EQ(reply["memoryMb"], c.stored);
    // The corrected number must reach the disk as well as the reply, or the page and the next
    // start would disagree.
    const auto file = nlohmann::ordered_json::parse(read_text(harness.data_dir() / "settings.json"));
    EXPECT_EQ(file, reply);
  }
}

TEST(SaveSettings, StoresTheWholeRecordWithDefaultsForMissingKeys) {
  CommandHarness harness;
  const auto reply = saved(harness, R"({"welcomed": true, "unknown": 1})");
  auto expected = launcher_core::default_settings();
  expected.welcomed = true;
  // Saving applies the bounds to defaults too, so the expected record needs the same step on a
  // machine whose maximum is below the default. std::clamp requires max_memory_mb() to be at least
  // 1024.
  expected.memory_mb = std::clamp(expected.memory_mb, 1024u, max_memory_mb());
  // Equal dumps also show that the key "unknown" was dropped.
  EXPECT_EQ(reply.dump(), launcher_core::write_settings_json(expected).dump());
  const std::string file = read_text(harness.data_dir() / "settings.json");
  EXPECT_EQ(file, launcher_core::write_settings_json(expected).dump(2));  // pretty, no final newline
  // A successful save must leave no temporary file beside the real one.
  EXPECT_FALSE(std::filesystem::exists(harness.data_dir() / "settings.json.tmp"));
  EXPECT_EQ(answer_json(harness.call("bootstrap", "{}"))["settings"], reply);
}

TEST(SaveSettings, ArgumentThatIsNoRecordLeavesTheFileAlone) {
  CommandHarness harness;
  // A first save puts a file in place, so that there is something to compare with afterwards.
  saved(harness, R"({"language": "es"})");
  const std::string before = read_text(harness.data_dir() / "settings.json");
  // The three arguments are a settings value that is no object, a field of the wrong type, and no
  // settings key at all.
  for (const char* bad : {R"({"settings": 5})", R"({"settings": {"welcomed": 1}})", "{}"}) {
    SCOPED_TRACE(bad);
    const auto answer = harness.call("save_settings", bad);
    // Refused is distinct from Error: the arguments never became a record, so the command itself
    // did not fail.
    EXPECT_EQ(answer.kind, Kind::Refused) << answer.text;
    EXPECT_TRUE(answer.text.starts_with("invalid args `settings` for command `save_settings`: "))
        << answer.text;
  }
  EXPECT_EQ(read_text(harness.data_dir() / "settings.json"), before);
}

TEST(SaveSettings, UnwritableFolderAnswersIoAndKeepsThePreviousFile) {
  // A folder standing where the temporary file goes makes the write fail,
  // whatever the permissions (the tests may run as root).
  CommandHarness harness;
  // This save must come before the folder is created, because it goes through the same temporary
  // path.
  saved(harness, R"({"language": "es"})");
  const std::string before = read_text(harness.data_dir() / "settings.json");
  std::filesystem::create_directory(harness.data_dir() / "settings.json.tmp");
  const auto answer = harness.call("save_settings", R"({"settings": {"language": "en"}})");
  ASSERT_EQ(answer.kind, Kind::Error) << answer.text;
  EXPECT_EQ(answer_json(answer)["code"], "io");
  // The new text goes to the temporary file first, so a failure there leaves the old settings
  // whole.
  EXPECT_EQ(read_text(harness.data_dir() / "settings.json"), before);
}
