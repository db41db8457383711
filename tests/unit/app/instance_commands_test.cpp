/*
 * Sends commands by name with JSON arguments through a CommandHarness, then checks the exact
 * answer and what the command left in the data folder. The helpers ok and error each expect one
 * kind of reply and hand back its content. Commands within a test build on one another through the
 * files on disk: what create_instance writes is what later edits, listings and deletions work on.
 * To make a command refuse, a test takes a job slot or stores the id of a live process in the
 * instance.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "core/minecraft/manifest.h"
#include "tests/support/command_harness.h"
#include "tests/support/fake_game.h"
#include "tests/support/test_pictures.h"

using vantorel_test::CommandHarness;
using vantorel_test::RecordingReply;
using Kind = RecordingReply::Kind;
namespace fs = std::filesystem;

namespace {

// Every outside service of the harness is closed; the version list comes
// from a fresh cached copy of the vendor's real one.
class InstanceCommands : public testing::Test {
 protected:
  void SetUp() override {
    // The vendor's text is parsed and written back through manifest_to_json, so the cache holds
    // the form the launcher itself writes and not the raw download.
    auto manifest = launcher_core::minecraft::parse_manifest(
        vantorel_test::read_text(vantorel_test::real_fixture("vendor/version_manifest_v2.json")));
    ASSERT_TRUE(manifest);
    ASSERT_TRUE(launcher_core::write_json_atomic(launcher_core::minecraft::manifest_cache_path(data()),
                                                 launcher_core::minecraft::manifest_to_json(*manifest)));
  }
  const fs::path& data() const { return harness_.data_dir(); }

  // A reply of the wrong kind fails the test but does not end it. Parsing runs with exceptions
  // off, so text that is not JSON gives a discarded value instead of a throw from the parser.
  nlohmann::json ok(std::string_view name, std::string_view args) {
    const auto answer = harness_.call(name, args);
    EXPECT_EQ(answer.kind, Kind::Ok) << name << " " << args << ": " << answer.text;
    return nlohmann::json::parse(answer.text, nullptr, false);
  }
  // Returns the raw text, so callers compare the whole error object, including the order of its
  // keys.
  std::string error(std::string_view name, std::string_view args) {
    const auto answer = harness_.call(name, args);
    EXPECT_EQ(answer.kind, Kind::Error) << name << " " << args << ": " << answer.text;
    return answer.text;
  }

  CommandHarness harness_;
};

}  // namespace

TEST_F(InstanceCommands, CreateListEditAndChangeAnswerThePageForm) {
  const auto made = ok("create_instance", R"({"name":"My World","minecraft":"1.20.1","loader":"vanilla"})");
  EXPECT_EQ(made["id"], "My World");
  EXPECT_EQ(made["loader"], nlohmann::json::parse(R"({"kind":"vanilla"})"));
  EXPECT_EQ(made["memoryMb"], nullptr);
  EXPECT_EQ(made["installed"], false);
  // The listing has to hold the very object that creation answered, field for field.
  EXPECT_EQ(ok("instances", "{}"), nlohmann::json::array({made}));

  const auto with_loader = ok(
      "create_instance", R"({"name":"Modded","minecraft":"1.21.1","loader":"fabric","loaderVersion":"0.16.10"})");
  EXPECT_EQ(with_loader["loader"], nlohmann::json::parse(R"({"kind":"fabric","version":"0.16.10"})"));

  // Two values are adjusted on the way in: the spaces around the name are dropped and 512 is
  // raised to 1024. The id keeps the name given at creation.
  const auto edited = ok("edit_instance", R"({"id":"My World","name":" Renamed ","memoryMb":512})");
  EXPECT_EQ(edited["name"], "Renamed");
  EXPECT_EQ(edited["memoryMb"], 1024);
  EXPECT_EQ(edited["id"], "My World");
  // Leaving memoryMb out clears it: the 1024 from the edit before becomes null and is not carried
  // over.
  EXPECT_EQ(ok("edit_instance", R"({"id":"My World","name":"Renamed"})")["memoryMb"], nullptr);

  const auto changed =
      ok("change_version", R"({"id":"My World","minecraft":"1.21.1","loader":"neoforge","loaderVersion":"21.1.1"})");
  EXPECT_EQ(changed["minecraft"], "1.21.1");
  EXPECT_EQ(changed["loader"], nlohmann::json::parse(R"({"kind":"neoforge","version":"21.1.1"})"));
  // A version change leaves the earlier edit of the name alone.
  EXPECT_EQ(changed["name"], "Renamed");
}

TEST_F(InstanceCommands, FailuresAnswerTheirErrorObjects) {
  EXPECT_EQ(error("create_instance", R"({"name":"X","minecraft":"0.0.0","loader":"vanilla"})"),
            R"({"code":"unsupportedVersion","detail":"0.0.0"})");
  // A refused creation must not leave a folder behind, or the name would look taken.
  EXPECT_FALSE(fs::exists(data() / "instances/X"));
  EXPECT_EQ(error("create_instance", R"({"name":"","minecraft":"1.20.1","loader":"vanilla"})"),
            R"({"code":"invalidName","detail":"invalid name"})");
  EXPECT_EQ(error("edit_instance", R"({"id":"Nobody","name":"x"})"), R"({"code":"notFound","detail":"Nobody"})");
  // An id that climbs out of its folder is answered as bad data, unlike the unknown but
  // well-formed "Nobody" above, which is notFound.
  EXPECT_EQ(error("delete_instance", R"({"id":"../x"})"),
            R"({"code":"data","detail":"unsafe path segment: ../x"})");
  EXPECT_EQ(error("delete_capture", R"({"album":"a","file":"shot.txt"})"),
            R"({"code":"notFound","detail":"shot.txt"})");
}

TEST_F(InstanceCommands, AJobUnderTheIdMakesDeleteAndChangeBusy) {
  ok("create_instance", R"({"name":"World","minecraft":"1.20.1","loader":"vanilla"})");
  // Gives the later delete a screenshot to carry over into an album.
  vantorel_test::write_png(data() / "instances/World/minecraft/screenshots/a.png", 4, 4);
  {
    // Holds the key "World" to the end of this block, as a running job would. The braces matter,
    // since the delete after them needs the key free.
    auto slot = harness_.context().jobs->start("World");
    ASSERT_TRUE(slot);
    const std::string busy = R"({"code":"busy","detail":"the instance is busy"})";
    EXPECT_EQ(error("delete_instance", R"({"id":"World"})"), busy);
    EXPECT_EQ(error("change_version", R"({"id":"World","minecraft":"1.21.1","loader":"vanilla"})"), busy);
    EXPECT_TRUE(fs::exists(data() / "instances/World/minecraft/screenshots/a.png"));
    // Editing is not guarded.
    EXPECT_EQ(ok("edit_instance", R"({"id":"World","name":"Still here"})")["name"], "Still here");
  }
  // The same delete that was busy above succeeds once the slot is gone, and a success without a
  // result answers null.
  EXPECT_EQ(ok("delete_instance", R"({"id":"World"})"), nullptr);
  EXPECT_FALSE(fs::exists(data() / "instances/World"));
  EXPECT_EQ(ok("instances", "{}"), nlohmann::json::array());
  // The screenshot lives on in a kept album.
  const auto albums = ok("albums", "{}");
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(albums[0]["id"], "World");
  // The album carries the name from the last edit, not the "World" used at creation.
  EXPECT_EQ(albums[0]["name"], "Still here");
  EXPECT_EQ(albums[0]["deleted"], true);
  EXPECT_EQ(albums[0]["captures"][0]["file"], "a.png");
  EXPECT_EQ(ok("delete_capture", R"({"album":"World","file":"a.png"})"), nullptr);
  EXPECT_EQ(ok("albums", "{}"), nlohmann::json::array());
  // Removing the last capture takes the album's folder with it, so no empty album is listed.
  EXPECT_FALSE(fs::exists(data() / "captures/World"));
}

TEST_F(InstanceCommands, ARunningGameRefusesChangeAndDeleteButNotEdit) {
  ok("create_instance", R"({"name":"World","minecraft":"1.20.1","loader":"vanilla"})");
  vantorel_test::FakeGame game;
  // The process id goes in through the instance file, because that is where the commands find it.
  // The fake game has to stay alive until the last refusal has been checked.
  auto instance = launcher_core::load_instance(data(), "World");
  ASSERT_TRUE(instance);
  instance->process = game.pid();
  ASSERT_TRUE(launcher_core::save_instance(data(), *instance));
  const std::string running = R"({"code":"running","detail":"the game is running"})";
  EXPECT_EQ(error("change_version", R"({"id":"World","minecraft":"1.21.1","loader":"vanilla"})"), running);
  EXPECT_EQ(error("delete_instance", R"({"id":"World"})"), running);
  EXPECT_EQ(ok("edit_instance", R"({"id":"World","name":"World","memoryMb":2048})")["memoryMb"], 2048);
  EXPECT_TRUE(fs::exists(data() / "instances/World/instance.json"));
}
