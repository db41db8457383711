/*
 * Checks the command line that launch::game_command builds for an instance and a version, as a
 * list whose order matters: memory and fixed JVM flags first, then the logging argument, the
 * version's JVM arguments, the main class and the game arguments. Two tests read real version
 * documents from the fixtures; the others build a version in memory with only the fields they
 * need. game_classpath is also called directly. No game is started, and the java, jar and library
 * paths are compared without being created.
 */
#include "core/launch/game_command.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/fs/files.h"
#include "core/minecraft/version.h"
#include "tests/support/stop_test.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

minecraft::Version real_version(const std::string& name) {
  auto text = read_file(real_fixture("vendor/" + name));
  if (!text) stop_test(name + ": " + text.error().message());
  auto version = minecraft::parse_version(*text);
  if (!version) stop_test(name + ": " + version.error().message());
  return *version;
}

// Without a path the library gets no artifact at all, which differs from an artifact whose path is
// unset; the classpath test covers both.
minecraft::Library library(const std::string& name, std::optional<std::string> path) {
  minecraft::Library out;
  out.name = name;
  if (path) out.downloads.artifact = minecraft::Artifact{path, "", std::nullopt, ""};
  return out;
}

Instance instance_of(const std::string& minecraft, std::optional<std::uint32_t> memory = 2048) {
  Instance instance;
  instance.id = "alpha";
  instance.name = "Alpha";
  instance.minecraft = minecraft;
  instance.memory_mb = memory;
  return instance;
}

const GameSession kSession{"Steve", "4c7b0e3a9f2d4b6e8a1c5d7f9b3e2a10", "game-token", "client-123"};

// Gives the index of the first match, or -1. The signed type lets tests compare the place of an
// absent argument with that of a present one.
std::ptrdiff_t position(const std::vector<std::string>& args, const std::string& text) {
  const auto found = std::find(args.begin(), args.end(), text);
  return found == args.end() ? -1 : found - args.begin();
}

// The value that follows an option.
std::string after(const std::vector<std::string>& args, const std::string& option) {
  const auto at = position(args, option);
  if (at < 0 || static_cast<std::size_t>(at + 1) >= args.size()) return "<missing>";
  return args[static_cast<std::size_t>(at + 1)];
}

// Each test gets its own temporary data folder. dir is declared before data because data is
// initialised from it.
class GameCommandTest : public ::testing::Test {
 protected:
  Result<launch::GameCommand> command(const Instance& instance, const minecraft::Version& version) {
    return launch::game_command(data, instance, version, kSession);
  }
  std::string text(const fs::path& path) const { return path.string(); }

  TempDir dir;
  fs::path data = dir.path();
};

}  // namespace

TEST_F(GameCommandTest, ModernVersionInLaunchOrder) {
  const auto version = real_version("version-1.20.1.json");
  auto built = command(instance_of("1.20.1"), version);
  ASSERT_TRUE(built) << built.error().message();
  const auto& args = built->args;

  EXPECT_EQ(built->java, data / "runtimes/java-runtime-gamma/bin/java");
  EXPECT_EQ(built->game_dir, data / "instances/alpha/minecraft");
  ASSERT_GE(args.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 4),
            (std::vector<std::string>{"-Xmx2048M", "-Xms1024M", "-XX:+DisplayVMOutputToStderr",
                                      "-Dfile.encoding=UTF-8"}));
  EXPECT_EQ(args[4], "-Dlog4j.configurationFile=" + text(data / "assets/log_configs/client-1.12.xml"));
  // The version's own JVM arguments carry the natives folder and the classpath.
  EXPECT_EQ(args[5], "-Djava.library.path=" + text(data / "versions/1.20.1/natives"));
  // This version's JVM arguments already bring -cp, so a second one added by the builder would
  // fail here.
  EXPECT_EQ(std::count(args.begin(), args.end(), "-cp"), 1);
  EXPECT_EQ(after(args, "-cp").substr(0, text(data / "libraries").size()), text(data / "libraries"));
  EXPECT_TRUE(after(args, "-cp").ends_with(":" + text(data / "versions/1.20.1/client.jar")));
  // Requires the brand directly before the version. If both were absent this would still fail,
  // since 0 is not -1.
  EXPECT_EQ(position(args, "-Dminecraft.launcher.brand=Vantorel") + 1,
            position(args, "-Dminecraft.launcher.version=0.1.6"));
  // Rules for other systems, for 32-bit x86 and for features leave nothing.
  EXPECT_EQ(position(args, "-XstartOnFirstThread"), -1);
  EXPECT_EQ(position(args, "-Xss1M"), -1);
  EXPECT_EQ(position(args, "--demo"), -1);
  EXPECT_EQ(position(args, "--width"), -1);

  const auto main_at = position(args, "net.minecraft.client.main.Main");
  ASSERT_GT(main_at, position(args, "-cp"));
  EXPECT_EQ(args[static_cast<std::size_t>(main_at + 1)], "--username");
  EXPECT_EQ(after(args, "--username"), "Steve");
  EXPECT_EQ(after(args, "--version"), "1.20.1");
  EXPECT_EQ(after(args, "--gameDir"), text(data / "instances/alpha/minecraft"));
  EXPECT_EQ(after(args, "--assetsDir"), text(data / "assets"));
  EXPECT_EQ(after(args, "--assetIndex"), "5");
  EXPECT_EQ(after(args, "--uuid"), kSession.id);
  EXPECT_EQ(after(args, "--accessToken"), "game-token");
  EXPECT_EQ(after(args, "--clientId"), "client-123");
  EXPECT_EQ(after(args, "--xuid"), "0");
  EXPECT_EQ(after(args, "--userType"), "msa");
  EXPECT_EQ(after(args, "--versionType"), "release");
}

TEST_F(GameCommandTest, LegacyVersionGetsLibraryPathAndClasspathBeforeItsMainClass) {
  const auto version = real_version("version-1.7.10.json");
  auto built = command(instance_of("1.7.10", 512), version);
  ASSERT_TRUE(built) << built.error().message();
  const auto& args = built->args;
  EXPECT_EQ(built->java, data / "runtimes/jre-legacy/bin/java");
  EXPECT_EQ(args[0], "-Xmx512M");
  EXPECT_EQ(args[1], "-Xms512M");
  const auto main_at = position(args, "net.minecraft.client.main.Main");
  // Guards the unsigned subtractions below: at - 3 would wrap round if the main class stood
  // earlier than index 3.
  ASSERT_GE(main_at, 3);
  const auto at = static_cast<std::size_t>(main_at);
  EXPECT_EQ(args[at - 3], "-Djava.library.path=" + text(data / "versions/1.7.10/natives"));
  EXPECT_EQ(args[at - 2], "-cp");
  EXPECT_TRUE(args[at - 1].ends_with(text(data / "versions/1.7.10/client.jar")));
  const std::vector<std::string> game(args.begin() + main_at + 1, args.end());
  const std::vector<std::string> expected = {"--username",       "Steve",
                                             "--version",        "1.7.10",
                                             "--gameDir",        text(data / "instances/alpha/minecraft"),
                                             "--assetsDir",      text(data / "assets"),
                                             "--assetIndex",     "1.7.10",
                                             "--uuid",           kSession.id,
                                             "--accessToken",    "game-token",
                                             "--userProperties", "{}",
                                             "--userType",       "msa"};
  // Comparing the whole list also catches surplus arguments, such as --clientId and --xuid, which
  // 1.20.1 gets and 1.7.10 does not.
  EXPECT_EQ(game, expected);
}

TEST_F(GameCommandTest, MemoryComesFromTheInstanceOrElseTheSettings) {
  minecraft::Version version;
  version.main_class = "Main";
  struct Case {
    std::optional<std::uint32_t> memory;
    const char* xmx;
    const char* xms;
  };
  ASSERT_TRUE(write_file(data / "settings.json", R"({"memoryMb": 3000})"));
  // The starting heap is the smaller of the maximum and 1024 MB: 512 gives 512 and 512, 4096 gives
  // 4096 and 1024. Only the last case has no memory of its own and so takes 3000 from the settings
  // file.
  for (const Case& c : {Case{512, "-Xmx512M", "-Xms512M"}, Case{4096, "-Xmx4096M", "-Xms1024M"},
                        Case{1024, "-Xmx1024M", "-Xms1024M"}, Case{std::nullopt, "-Xmx3000M", "-Xms1024M"}}) {
    auto built = command(instance_of("1.0", c.memory), version);
    ASSERT_TRUE(built) << built.error().message();
    EXPECT_EQ(built->args[0], c.xmx);
    EXPECT_EQ(built->args[1], c.xms);
  }
  // With its own memory the instance never reads the settings.
  ASSERT_TRUE(write_file(data / "settings.json", "not json"));
  EXPECT_TRUE(command(instance_of("1.0", 700), version));
  // Now the broken settings file is needed, and the launch must fail with Data instead of falling
  // back to a default amount.
  auto unreadable = command(instance_of("1.0", std::nullopt), version);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind(), ErrorKind::Data);
}

TEST_F(GameCommandTest, ClasspathKeepsOrderAndDuplicatesAndSkipsWhatDoesNotApply) {
  minecraft::Version version;
  // Of these six, the loader and both org.a entries stay. The library without an artifact and the
  // two with natives for arm64 and for Windows leave no entry.
  version.libraries = {library("org.loader:loader:1", "org/loader/loader-1.jar"),
                       library("org.a:a:1", "org/a/a-1.jar"),
                       library("org.none:none:1", std::nullopt),
                       library("org.lwjgl:lwjgl:3:natives-arm64", "org/lwjgl/arm64.jar"),
                       library("org.b:b:1:natives-windows-x86", "org/b/win.jar"),
                       library("org.a:a:1", "org/a/a-1.jar")};
  // Its single rule allows osx alone, so on another system no rule admits the library.
  minecraft::Library mac_only = library("org.mac:mac:1", "org/mac/mac.jar");
  mac_only.rules = {minecraft::Rule{minecraft::RuleAction::Allow, minecraft::Os{"osx", {}, {}, {}}, {}}};
  version.libraries.push_back(mac_only);
  // This artifact exists but has no path, so there is no file to name; it must be skipped without
  // an error.
  minecraft::Library pathless_artifact = library("org.p:p:1", std::nullopt);
  pathless_artifact.downloads.artifact = minecraft::Artifact{};
  version.libraries.push_back(pathless_artifact);

  auto classpath = launch::game_classpath(data, instance_of("1.0"), version);
  ASSERT_TRUE(classpath) << classpath.error().message();
  const std::vector<fs::path> expected = {data / "libraries/org/loader/loader-1.jar",
                                          data / "libraries/org/a/a-1.jar", data / "libraries/org/a/a-1.jar",
                                          data / "versions/1.0/client.jar"};
  // The client jar comes last, and its folder is named by the instance's minecraft value, since
  // version.id is not set here.
  EXPECT_EQ(*classpath, expected);

  // One bad segment fails the whole classpath rather than dropping this library, and the message
  // names the segment, not the path.
  version.libraries.push_back(library("org.evil:evil:1", "org/../../etc/passwd"));
  auto unsafe = launch::game_classpath(data, instance_of("1.0"), version);
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error().message(), "unsafe path segment: ..");
}

TEST_F(GameCommandTest, VersionNameIsTheJarNameOnlyForJvmArguments) {
  minecraft::Version version;
  // The id differs from the instance's 1.0, so the two meanings of ${version_name} can be told
  // apart: client in a JVM argument, this id in a game argument.
  version.id = "fabric-loader-1-1.0";
  version.type = "release";
  version.main_class = "Main";
  version.arguments.jvm = {minecraft::Argument{"-Djar=${version_name}.jar"}};
  version.arguments.game = {minecraft::Argument{"--version"}, minecraft::Argument{"${version_name}"},
                            minecraft::Argument{"${auth_session}"}, minecraft::Argument{"${unknown}"}};
  // Of these two defaults the RAM percentage is expected to vanish, while the other has its mark
  // filled in and comes before the version's own JVM arguments.
  version.arguments.default_user_jvm = {minecraft::Argument{"-XX:MaxRAMPercentage=75"},
                                        minecraft::Argument{"-Dkept=${launcher_name}"}};
  auto built = command(instance_of("1.0"), version);
  ASSERT_TRUE(built) << built.error().message();
  const std::vector<std::string> expected = {"-Xmx2048M",
                                             "-Xms1024M",
                                             "-XX:+DisplayVMOutputToStderr",
                                             "-Dfile.encoding=UTF-8",
                                             "-Dkept=Vantorel",
                                             "-Djar=client.jar",
                                             "Main",
                                             "--version",
                                             "fabric-loader-1-1.0",
                                             "token:game-token:" + kSession.id,
                                             "${unknown}"};
  // An unknown mark stays as written, and ${auth_session} becomes "token", the access token and
  // the id joined by colons.
  EXPECT_EQ(built->args, expected);
}

TEST_F(GameCommandTest, UnsafeNamesFailTheLaunch) {
  minecraft::Version version;
  version.main_class = "Main";
  // Each case leaves one bad name, so the expected message can come from that name alone: the
  // instance id, the minecraft version, the logging file id, then the Java component.
  Instance bad_id = instance_of("1.0");
  bad_id.id = "..";
  EXPECT_EQ(command(bad_id, version).error().message(), "unsafe path segment: ..");
  EXPECT_EQ(command(instance_of("a/b"), version).error().message(), "unsafe path segment: a/b");

  version.logging = minecraft::Logging{minecraft::LoggingClient{"-Dlog=${path}", {}}};
  version.logging->client->file.id = "../x.xml";
  EXPECT_EQ(command(instance_of("1.0"), version).error().message(), "unsafe path segment: ../x.xml");

  // Removes the bad logging id, which could otherwise be reported in place of the Java component.
  version.logging.reset();
  version.java_version = minecraft::JavaVersion{"../jre"};
  EXPECT_EQ(command(instance_of("1.0"), version).error().message(), "unsafe path segment: ../jre");
}

TEST_F(GameCommandTest, LoggingArgumentReplacesEveryPathMark) {
  minecraft::Version version;
  version.main_class = "Main";
  version.logging = minecraft::Logging{minecraft::LoggingClient{"-Da=${path} -Db=${path}", {}}};
  version.logging->client->file.id = "client-1.7.xml";
  auto built = command(instance_of("1.0"), version);
  ASSERT_TRUE(built);
  const std::string path = text(data / "assets/log_configs/client-1.7.xml");
  EXPECT_EQ(built->args[4], "-Da=" + path + " -Db=" + path);
  EXPECT_EQ(built->args[5], "Main");

  version.logging.reset();
  auto without = command(instance_of("1.0"), version);
  ASSERT_TRUE(without);
  // With no JVM arguments in the version and no logging, the main class directly follows the four
  // fixed flags; unlike 1.7.10, this version gets no library path or -cp.
  EXPECT_EQ(without->args[4], "Main");
}
