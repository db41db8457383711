// The program started the way a user starts it: its modes, its data folder,
// the environment it gives the webview, and a second launch.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/child_process.h"

using namespace vantorel_test;
using namespace std::chrono_literals;

namespace {

const std::filesystem::path kBinary = VANTOREL_BINARY;

// A home of its own for each start, so nothing touches the real user's folders.
struct Start {
  TempDir home;
  Environment env;
  Start() { env.set("HOME", home.path().string()).set("XDG_DATA_HOME", (home / "data").string()); }
  std::filesystem::path err() const { return home / "stderr.txt"; }
  std::filesystem::path default_folder() const { return home / "data" / "Vantorel"; }
};

// The webview's own processes, children of the program, once the window is built.
std::vector<pid_t> webview_processes(pid_t program) {
  std::vector<pid_t> out;
  for (pid_t child : children_of(program)) {
    if (command_name(child).starts_with("WebKit")) out.push_back(child);
  }
  return out;
}

// Whether one line of the program's error output begins with the prefix. GTK
// may write warnings of its own before the program's message (on a system
// without the accessibility bus, for one), so the message is looked for as a line.
bool has_line_starting(const std::string& output, std::string_view prefix) {
  for (std::size_t start = 0; start < output.size();) {
    if (std::string_view(output).substr(start).starts_with(prefix)) return true;
    const auto end = output.find('\n', start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

TEST(StartUp, PresenceWithAWrongCommandLineEndsAtOnceWithoutTouchingAnything) {
  const std::vector<std::vector<std::string>> lines = {
      {"--presence"},
      {"--presence", "42", "details", "state"},
      {"--presence", "42", "details", "state", "label", "extra"},
      {"--presence", "-42", "details", "state", "label"},
      {"--presence", "4294967296", "details", "state", "label"},
      {"--presence", "", "details", "state", "label"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.size());
    Start start;
    ChildProcess program(kBinary, line, start.env, start.err());
    EXPECT_EQ(program.wait_for_exit(5s), 0);
    EXPECT_FALSE(std::filesystem::exists(start.home / "data"));
  }
}

TEST(StartUp, UnusableDataFolderStopsWithItsMessage) {
  Start start;
  write_text(start.home / "file", "not a folder");
  for (const std::string& folder : {(start.home / "file" / "below").string(), std::string()}) {
    SCOPED_TRACE(folder);
    ChildProcess program(kBinary, {"--data", folder}, start.env, start.err());
    const auto status = program.wait_for_exit(5s);
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    EXPECT_TRUE(read_text(start.err()).starts_with("the data folder is not available: Io("))
        << read_text(start.err());
  }
}

TEST(StartUp, NoFolderAtAllStopsWithItsMessage) {
  Start start;
  start.env.unset("HOME").unset("XDG_DATA_HOME");
  ChildProcess program(kBinary, {}, start.env, start.err());
  const auto status = program.wait_for_exit(5s);
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_EQ(read_text(start.err()), "the user has no data folder\n");
}

TEST(StartUp, EraseRemovesTheDataFolderAndExits) {
  Start start;
  const auto folder = start.home / "erase-me";
  std::filesystem::create_directories(folder / "instances");
  ChildProcess program(kBinary, {"--data", folder.string(), "--erase"}, start.env, start.err());
  EXPECT_EQ(program.wait_for_exit(20s), 0) << read_text(start.err());
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(StartUp, DataAsTheLastArgumentUsesTheDefaultFolder) {
  Start start;
  ChildProcess program(kBinary, {"--data"}, start.env, start.err());
  EXPECT_TRUE(eventually([&] { return std::filesystem::is_directory(start.default_folder()); }, 10s))
      << read_text(start.err());
  EXPECT_TRUE(program.running());
  // "--data" given twice: the first one's value counts.
  Start second;
  ChildProcess other(
      kBinary, {"--data", (second.home / "first").string(), "--data", (second.home / "second").string()},
      second.env, second.err());
  EXPECT_TRUE(eventually([&] { return std::filesystem::is_directory(second.home / "first"); }, 10s));
  EXPECT_FALSE(std::filesystem::exists(second.home / "second"));
}

TEST(StartUp, WebviewGetsTheDmabufSwitchOnlyWhenTheUserSetNone) {
  struct Case {
    std::optional<std::string> given;
    std::string seen;
  };
  const Case cases[] = {{std::nullopt, "1"}, {"0", "0"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.value_or("(unset)"));
    Start start;
    if (c.given) {
      start.env.set("WEBKIT_DISABLE_DMABUF_RENDERER", *c.given);
    } else {
      start.env.unset("WEBKIT_DISABLE_DMABUF_RENDERER");
    }
    ChildProcess program(kBinary, {"--data", (start.home / "d").string()}, start.env, start.err());
    // The program's own environment block shows only what it was started
    // with; its webview processes inherit what it set.
    ASSERT_TRUE(eventually([&] { return !webview_processes(program.pid()).empty(); }, 15s))
        << read_text(start.err());
    for (pid_t child : webview_processes(program.pid())) {
      EXPECT_EQ(environment_of(child, "WEBKIT_DISABLE_DMABUF_RENDERER"), c.seen) << command_name(child);
    }
  }
}

TEST(StartUp, SecondLaunchHandsOverAndEndsWhileTheFirstStays) {
  Start start;
  const std::vector<std::string> args = {"--data", (start.home / "d").string()};
  ChildProcess first(kBinary, args, start.env, start.err());
  ASSERT_TRUE(eventually([&] { return !webview_processes(first.pid()).empty(); }, 15s))
      << read_text(start.err());
  ChildProcess second(kBinary, args, start.env, start.home / "second-stderr.txt");
  EXPECT_EQ(second.wait_for_exit(10s), 0);
  EXPECT_TRUE(webview_processes(second.pid()).empty());
  EXPECT_TRUE(first.running());
}

TEST(StartUp, NoDisplayStopsWithTheWindowMessage) {
  Start start;
  start.env.unset("DISPLAY").unset("WAYLAND_DISPLAY");
  ChildProcess program(kBinary, {"--data", (start.home / "d").string()}, start.env, start.err());
  const auto status = program.wait_for_exit(10s);
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_TRUE(read_text(start.err()).starts_with("the window could not be opened: "))
      << read_text(start.err());
  EXPECT_TRUE(std::filesystem::is_directory(start.home / "d"));  // the folder comes first
}

TEST(StartUp, AFolderMigrationThatCannotSaveStopsWithTheWindowMessage) {
  Start start;
  const auto data = start.home / "d";
  save_sample_instance(data, "world-0000000a", "World");
  write_text(data / "instances/world-0000000a/minecraft/saves/a/level.dat", "world");
  // The record's temporary name is taken by a folder, so the moved record cannot be written.
  std::filesystem::create_directories(data / "instances/world-0000000a/instance.json.tmp");
  ChildProcess program(kBinary, {"--data", data.string()}, start.env, start.err());
  const auto status = program.wait_for_exit(15s);
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  const std::string err = read_text(start.err());
  EXPECT_TRUE(has_line_starting(err, "the window could not be opened: ")) << err;
  EXPECT_NE(err.find("Io"), std::string::npos) << "the hook's error is named: " << err;
  EXPECT_EQ(read_text(data / "instances/World/minecraft/saves/a/level.dat"), "world");
}
