/*
 * Compiles a small Java program into a jar and plants it in a data folder as the client jar of an
 * installed version, so that launch code can be tried on a real child process. fixture_version
 * puts the wanted mode into the game arguments, install_fixture_game writes the folders and the
 * instance record, and the Java main method picks its behaviour from that mode. One test process
 * shares the jar's bytes, and later processes find them in the temporary folder. Tests hand the
 * pids they start to GameReaper, whose destructor kills them.
 */
#include "tests/unit/launch/fixture_game.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "core/minecraft/java.h"
#include "tests/support/stop_test.h"
#include "tests/support/temp_dir.h"

namespace vantorel_test {

namespace fs = std::filesystem;

namespace {

// In window mode seen.txt is complete before the log line with LWJGL is written, so a test that
// has waited for that mark can read seen.txt at once.
constexpr const char* kSource = R"JAVA(
import java.nio.file.*;
import java.util.*;

public class FixtureGame {
  public static void main(String[] args) throws Exception {
    String mode = args.length > 0 ? args[0] : "silent";
    switch (mode) {
      case "window": {
        StringBuilder seen = new StringBuilder(System.getProperty("user.dir")).append('\n');
        for (Map.Entry<String, String> e : new TreeMap<>(System.getenv()).entrySet()) {
          seen.append(e.getKey()).append('=').append(e.getValue()).append('\n');
        }
        Files.writeString(Paths.get("seen.txt"), seen.toString());
        Files.createDirectories(Paths.get("logs"));
        Files.writeString(Paths.get("logs", "latest.log"), "[Render thread/INFO]: Backend library: LWJGL version 3.3.1\n");
        Thread.sleep(120000);
        break;
      }
      case "fail":
        System.err.println("first line");
        System.err.println("second line");
        System.err.println("third line");
        System.exit(1);
        break;
      case "lines":
        for (int i = 1; i <= 20; i++) System.err.println("line " + i);
        System.exit(2);
        break;
      case "flood": {
        byte[] line = new byte[64 << 20];
        Arrays.fill(line, (byte) 'x');
        System.err.write(line);
        System.err.println("END");
        System.exit(3);
        break;
      }
      case "exit0":
        System.exit(0);
        break;
      case "late-exit":
        Thread.sleep(800);
        System.exit(0);
        break;
      case "silent":
        Thread.sleep(120000);
        break;
      default: {
        // Started by a real version document: record what the game was given.
        Files.write(Paths.get("arguments.txt"), Arrays.asList(args));
        StringBuilder properties = new StringBuilder();
        for (String name : new String[] {"java.class.path", "java.library.path", "user.dir",
                                         "minecraft.launcher.brand", "minecraft.launcher.version"}) {
          properties.append(name).append('=').append(System.getProperty(name, "")).append('\n');
        }
        Files.writeString(Paths.get("properties.txt"), properties.toString());
        System.exit(7);
      }
    }
  }
}
)JAVA";

// Returns void because ASSERT_EQ needs it. A failed command ends only this function; build_jar
// goes on until its final read finds no jar.
void run(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string build_jar() {
  // The source's hash is part of the name, so an edited kSource misses the old cached jar and is
  // compiled anew.
  const fs::path cached =
      fs::temp_directory_path() /
      ("vantorel-fixture-game-" + std::to_string(std::hash<std::string>{}(kSource)) + ".jar");
  if (auto bytes = launcher_core::read_file(cached)) return *bytes;
  TempDir work;
  EXPECT_TRUE(launcher_core::write_file(work / "FixtureGame.java", kSource));
  run("javac -d '" + (work / "classes").string() + "' '" + (work / "FixtureGame.java").string() + "'");
  run("jar --create --file '" + (work / "game.jar").string() + "' -C '" + (work / "classes").string() +
      "' .");
  auto bytes = launcher_core::read_file(work / "game.jar");
  if (!bytes) stop_test("the fixture game's jar was not built: " + bytes.error().message());
  // Whole or not at all for the next test process.
  const fs::path staged = cached.string() + "." + std::to_string(::getpid());
  // The staged file lies in the same folder as the cached one, so the rename puts it in place in
  // one step, and the pid keeps two processes from writing the same staged file. If staging fails,
  // this process still has its bytes.
  if (launcher_core::write_file(staged, *bytes)) fs::rename(staged, cached);
  return *bytes;
}

}  // namespace

const std::string& fixture_game_jar() {
  // The first call builds or loads the jar; the static keeps the returned reference valid for
  // later callers.
  static const std::string jar = build_jar();
  return jar;
}

launcher_core::minecraft::Version fixture_version(const std::string& mode) {
  using launcher_core::minecraft::Argument;
  launcher_core::minecraft::Version version;
  version.id = kFixtureGameVersion;
  version.type = "release";
  version.main_class = kFixtureMainClass;
  version.java_version = launcher_core::minecraft::JavaVersion{kFixtureComponent};
  version.arguments.jvm = {Argument{"-cp"}, Argument{"${classpath}"}};
  version.arguments.game = {Argument{mode}};
  return version;
}

void link_system_java(const fs::path& java) {
  fs::create_directories(java.parent_path());
  fs::create_symlink("/usr/bin/java", java);
}

launcher_core::Instance install_fixture_game(const fs::path& data, const std::string& id,
                                             const launcher_core::minecraft::Version& version) {
  const fs::path version_folder = data / "versions" / version.id;
  fs::create_directories(version_folder / "natives");
  EXPECT_TRUE(launcher_core::write_file(version_folder / "client.jar", fixture_game_jar()));
  const fs::path java =
      data / "runtimes" / launcher_core::minecraft::runtime_component(version) / "bin" / "java";
  // create_symlink throws when the link is already there, so a second install into the same data
  // folder keeps the first one's runtime.
  if (!fs::exists(java)) link_system_java(java);
  fs::create_directories(data / "instances" / id / "minecraft");

  launcher_core::Instance instance;
  instance.id = id;
  instance.name = "Instance " + id;
  instance.minecraft = version.id;
  instance.memory_mb = 256;
  instance.created = 1700000000;
  instance.installed = true;
  auto saved = launcher_core::save_instance(data, instance);
  EXPECT_TRUE(saved) << saved.error().message();
  return instance;
}

launcher_core::Instance install_fixture_game(const fs::path& data, const std::string& id) {
  return install_fixture_game(data, id, fixture_version("silent"));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    // Without a further line break end is npos, and substr cuts the oversized count to the rest:
    // "a\nb" gives "a", then "b" and the break. For "a\n" the next start equals the size, so the
    // loop ends with one line.
    out.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

launcher_core::GameSession fixture_session() {
  return {"Steve", "4c7b0e3a9f2d4b6e8a1c5d7f9b3e2a10", "game-token", "client-id"};
}

GameReaper::~GameReaper() {
  // A negative pid addresses the process group of that number, which works because a launched game
  // leads its own group.
  for (const pid_t pid : pids_) ::kill(-pid, SIGKILL);
}

}  // namespace vantorel_test
