/*
 * Calls the look_into and find_launchers commands by name through a harness and checks the JSON
 * they answer, for success as well as failure.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/command_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/modpacks/pack_fixture.h"

namespace {

using Kind = vantorel_test::RecordingReply::Kind;

TEST(LauncherCommands, LookIntoAnswersTheInstancesOrTheFailure) {
  vantorel_test::CommandHarness harness;
  vantorel_test::TempDir dir;
  vantorel_test::write_text(dir / "instances/i/minecraftinstance.json",
                            R"({"name":"I","gameVersion":"1.20.1"})");

  // The instance lies two levels below the folder that is passed, so the command has to look
  // inside instances by itself.
  const auto found = harness.call("look_into", nlohmann::json{{"folder", dir.path().string()}}.dump());
  ASSERT_EQ(found.kind, Kind::Ok) << found.text;
  const auto list = nlohmann::json::parse(found.text);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "I");
  EXPECT_EQ(list[0]["path"], (dir / "instances/i").string());

  std::filesystem::create_directories(dir / "nothing");
  const auto none = harness.call("look_into", nlohmann::json{{"folder", (dir / "nothing").string()}}.dump());
  EXPECT_EQ(none.kind, Kind::Error);
  // Compares the whole text, so both the code and the wording of the detail are fixed.
  EXPECT_EQ(none.text, R"({"code":"unknownPack","detail":"the pack format is not known"})");
}

TEST(LauncherCommands, FindLaunchersAnswersAList) {
  vantorel_test::CommandHarness harness;
  const auto answer = harness.call("find_launchers", "{}");
  ASSERT_EQ(answer.kind, Kind::Ok) << answer.text;
  // The test prepares no launcher folders, so it checks only the shape of the answer.
  EXPECT_TRUE(nlohmann::json::parse(answer.text).is_array());
}

}  // namespace
