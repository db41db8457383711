// The command line of a real game document, started in the machine's JVM
// with the fixture game as main class: the JVM must accept every flag the
// document and the launch add, and the game must get exactly the arguments
// built for it, with every placeholder filled.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "core/launch/game_command.h"
#include "core/launch/game_watch.h"
#include "core/launch/launch_game.h"
#include "core/minecraft/java.h"
#include "core/minecraft/version.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/launch/fixture_game.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

// The value after a flag, or none.
std::optional<std::string> after(const std::vector<std::string>& args, const std::string& flag) {
  // Looks at the first occurrence only. A flag that ends the list has no value and gives none,
  // which also keeps the read inside the list.
  const auto it = std::find(args.begin(), args.end(), flag);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

}  // namespace

TEST(RealDocumentLaunch, TheGameGetsTheArgumentsBuiltForIt) {
  struct Case {
    const char* document;
    const char* asset_index;
  };
  // 26.2 and the snapshots ask for JVM flags of Java 23 and later, which the
  // machine's Java 17 refuses; they are not started here.
  const Case cases[] = {{"vendor/version-b1.7.3.json", "pre-1.6"},
                        {"vendor/version-1.7.10.json", "1.7.10"},
                        {"vendor/version-1.12.2.json", "1.12"},
                        {"vendor/version-1.20.1.json", "5"},
                        {"vendor/version-1.21.1.json", "17"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    TempDir dir;
    const fs::path data = dir.path();
    auto version = minecraft::parse_version(read_text(real_fixture(c.document)));
    ASSERT_TRUE(version) << version.error().message();
    // Must be set before the install and the command are made: it sends the JVM into the fixture,
    // and it is the mark at which the command line is split below.
    version->main_class = kFixtureMainClass;
    const Instance instance = install_fixture_game(data, "real", *version);
    auto launcher = Launcher::open(data);
    ASSERT_TRUE(launcher);

    // Built separately from the launch, from the same inputs, to have something to compare the
    // recorded arguments with.
    const auto command = launch::game_command(data, instance, *version, fixture_session());
    ASSERT_TRUE(command) << command.error().message();
    // Java takes what stands before the main class as its own options and passes what follows to
    // the program. The class name itself belongs to neither list.
    const auto main_class = std::find(command->args.begin(), command->args.end(), kFixtureMainClass);
    ASSERT_NE(main_class, command->args.end());
    const std::vector<std::string> jvm_args(command->args.begin(), main_class);
    const std::vector<std::string> game_args(main_class + 1, command->args.end());

    GameReaper reaper;
    auto child = launch::launch_game(*launcher, instance, *version, fixture_session());
    ASSERT_TRUE(child) << child.error().message();
    // Handed over before the next assertions, because a failed ASSERT leaves the test at once.
    reaper.add(child->pid());
    const launch::WatchTimes times{std::chrono::milliseconds(20), std::chrono::seconds(60),
                                   std::chrono::seconds(90)};
    const auto sign = launch::wait_for_game_window(data, "real", *child, {}, times);
    // Here a closed game is the expected result. The fixture records its arguments and properties
    // and exits with a status of its own, so any other status means that it did not get that far.
    // Only the start of the message is compared, since output may follow the status.
    ASSERT_FALSE(sign);
    ASSERT_EQ(sign.error().kind(), ErrorKind::GameClosed);
    ASSERT_TRUE(sign.error().message().starts_with("exit status: " + std::to_string(kRecordedExit)))
        << "the JVM refused the command line: " << sign.error().message();

    const fs::path game = data / "instances/real/minecraft";
    const auto recorded = lines_of(read_text(game / "arguments.txt"));
    // Compares the whole list, so a lost, added, split or reordered argument shows up.
    EXPECT_EQ(recorded, game_args);
    // A placeholder with an unknown name is left in the text, so a remaining "${" reveals one that
    // the launch has no value for.
    for (const auto& arg : command->args) EXPECT_EQ(arg.find("${"), std::string::npos) << arg;
    EXPECT_EQ(std::count(command->args.begin(), command->args.end(), "-cp"), 1) << "one classpath";

    std::map<std::string, std::string> properties;
    for (const auto& line : lines_of(read_text(game / "properties.txt"))) {
      // Cuts at the first equals sign, so a value that contains one stays whole.
      const auto eq = line.find('=');
      properties[line.substr(0, eq)] = line.substr(eq + 1);
    }
    EXPECT_EQ(properties["java.class.path"], after(jvm_args, "-cp").value_or(""))
        << "the JVM read our classpath";
    // Compared as paths rather than as strings. The game must run inside its own instance folder.
    EXPECT_EQ(fs::path(properties["user.dir"]), game);
    EXPECT_EQ(fs::path(properties["java.library.path"]), data / "versions" / version->id / "natives");
    // The client jar has to be the last entry of the classpath.
    EXPECT_TRUE(
        properties["java.class.path"].ends_with((data / "versions" / version->id / "client.jar").string()));

    // The values the game reads by flag.
    const bool legacy_beta = c.document == std::string("vendor/version-b1.7.3.json");
    // The beta document passes the name and session by position, without flags. Its second
    // argument joins the access token and profile id as "token:<access token>:<id>", where the
    // newer documents have a flag for each.
    if (legacy_beta) {
      ASSERT_GE(recorded.size(), 2u);
      EXPECT_EQ(recorded[0], fixture_session().name);
      EXPECT_EQ(recorded[1], "token:" + fixture_session().access_token + ":" + fixture_session().id);
    } else {
      EXPECT_EQ(after(recorded, "--username"), fixture_session().name);
      EXPECT_EQ(after(recorded, "--version"), version->id);
      EXPECT_EQ(after(recorded, "--assetIndex"), c.asset_index);
      EXPECT_EQ(after(recorded, "--accessToken"), fixture_session().access_token);
      EXPECT_EQ(after(recorded, "--uuid"), fixture_session().id);
    }
    EXPECT_EQ(fs::path(after(recorded, "--gameDir").value_or("")), game);
    // The brand and version properties are expected only where the document brings its own JVM
    // arguments; for the older documents there is nothing to check.
    if (version->arguments.jvm.empty() == false) {
      EXPECT_EQ(properties["minecraft.launcher.brand"], launch::kLauncherName);
      EXPECT_EQ(properties["minecraft.launcher.version"], launch::kLauncherVersion);
    }
  }
}
