/*
 * Starts the fixture game as a real child process through launch_game and checks what
 * wait_for_game_window makes of it: a window, an early exit, a time limit or a cancelled wait.
 * Each GameProcessTest installs the instance alpha first, then launches a mode; what the game
 * wrote and what the instance record holds are read back from the data folder. The plain tests at
 * the end check the two texts that make up an early exit's error, the exit status and the log's
 * tail.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "core/launch/game_watch.h"
#include "core/launch/launch_game.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/launch/fixture_game.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

// The watch's own times are far longer than any test waits; tests that need
// the time limits shorten them.
const launch::WatchTimes kLongWatch{std::chrono::milliseconds(50), std::chrono::seconds(60),
                                    std::chrono::seconds(90)};

// The order of the members matters: data needs dir, launcher needs data, and reaper, declared
// last, is destroyed first, so the games are killed while their data folder is still there.
class GameProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { instance = install_fixture_game(data, "alpha"); }

  // Registers the child with the reaper as soon as it exists, so a failing ASSERT in a test leaves
  // no game running.
  Result<SpawnedChild> launch(const std::string& mode) {
    auto child = launch::launch_game(*launcher, instance, fixture_version(mode), fixture_session());
    if (child) reaper.add(child->pid());
    return child;
  }
  Result<launch::WindowSign> watch(SpawnedChild& child, const launch::WatchTimes& times = kLongWatch,
                                   std::stop_token stop = {}) {
    return launch::wait_for_game_window(data, "alpha", child, stop, times);
  }
  fs::path game() const { return data / "instances/alpha/minecraft"; }

  TempDir dir;
  fs::path data = dir.path();
  Result<Launcher> launcher = Launcher::open(data);
  Instance instance;
  GameReaper reaper;
};

}  // namespace

TEST_F(GameProcessTest, WindowShownAfterAFreshLogMark) {
  auto child = launch("window");
  ASSERT_TRUE(child) << child.error().message();
  auto sign = watch(*child);
  ASSERT_TRUE(sign) << sign.error().message();
  EXPECT_EQ(*sign, launch::WindowSign::LogMark);

  // Its own process group, its game folder as working folder.
  EXPECT_EQ(::getpgid(child->pid()), child->pid());
  const auto seen = lines_of(read_file(game() / "seen.txt").value_or(""));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(fs::path(seen[0]), game());

  // The start is recorded, and the error log is there.
  auto recorded = load_instance(data, "alpha");
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->process, static_cast<std::uint32_t>(child->pid()));
  EXPECT_TRUE(recorded->last_played.has_value());
  EXPECT_GE(*recorded->last_played, 1700000000u);
  EXPECT_TRUE(fs::exists(game() / "launcher-errors.log"));
  EXPECT_TRUE(is_game_running(*recorded->process));
}

TEST_F(GameProcessTest, InsideAnAppImageTheGameSeesNothingOfTheImage) {
  ::setenv("APPDIR", "/tmp/.mount_Vantorel", 1);
  ::setenv("LD_LIBRARY_PATH", "/usr/lib:/tmp/.mount_Vantorel/usr/lib", 1);
  ::setenv("GDK_BACKEND", "x11", 1);
  ::setenv("JAVA_TOOL_OPTIONS", "-Dfrom.tool=1", 1);
  ::setenv("_JAVA_OPTIONS", "-Xmx1M", 1);
  ::setenv("VANTOREL_TEST_KEPT", "kept", 1);
  // The game must be launched while the variables are set in the test process. They are removed
  // before the first ASSERT, so that a failure can't leave them to later tests.
  auto child = launch("window");
  for (const char* name : {"APPDIR", "LD_LIBRARY_PATH", "GDK_BACKEND", "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS",
                           "VANTOREL_TEST_KEPT"}) {
    ::unsetenv(name);
  }
  ASSERT_TRUE(child) << child.error().message();
  ASSERT_TRUE(watch(*child));
  const auto seen = lines_of(read_file(game() / "seen.txt").value_or(""));
  const auto has = [&](const std::string& prefix) {
    return std::any_of(seen.begin() + 1, seen.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
  };
  EXPECT_TRUE(has("VANTOREL_TEST_KEPT=kept"));
  for (const char* name :
       {"APPDIR=", "LD_LIBRARY_PATH=", "GDK_BACKEND=", "JAVA_TOOL_OPTIONS=", "_JAVA_OPTIONS="}) {
    EXPECT_FALSE(has(name)) << name;
  }
  // The Java option variables would have been announced on standard error.
  EXPECT_EQ(read_file(game() / "launcher-errors.log").value_or("?"), "");
}

TEST_F(GameProcessTest, EarlyExitsAreGameClosedWithTheEndOfStandardError) {
  struct Case {
    const char* mode;
    std::string detail;
  };
  // Only the last twelve of the twenty lines are kept, so the expected text starts at 20 - 12 + 1
  // = 9.
  std::string twenty = "exit status: 2";
  for (int i = 9; i <= 20; ++i) twenty += "\nline " + std::to_string(i);
  // An exit with 0 before any window is still GameClosed, and with nothing on standard error the
  // detail keeps the line break after the status.
  const Case cases[] = {{"fail", "exit status: 1\nfirst line\nsecond line\nthird line"},
                        {"exit0", "exit status: 0\n"},
                        {"lines", twenty}};
  for (const auto& c : cases) {
    auto child = launch(c.mode);
    ASSERT_TRUE(child) << child.error().message();
    auto sign = watch(*child);
    ASSERT_FALSE(sign) << c.mode;
    EXPECT_EQ(sign.error().kind(), ErrorKind::GameClosed) << c.mode;
    EXPECT_EQ(sign.error().message(), c.detail) << c.mode;
  }
}

TEST_F(GameProcessTest, AnEndlessErrorLineBecomesABoundedDetail) {
  auto child = launch("flood");
  ASSERT_TRUE(child) << child.error().message();
  auto sign = watch(*child);
  ASSERT_FALSE(sign);
  EXPECT_EQ(sign.error().kind(), ErrorKind::GameClosed);
  const std::string& detail = sign.error().message();
  EXPECT_TRUE(detail.starts_with("exit status: 3\n")) << detail.substr(0, 40);
  // The bound is the status line plus kTailBytes, while the log itself holds the full 64 MiB and
  // then END with its line break.
  EXPECT_LE(detail.size(), std::string("exit status: 3\n").size() + launch::kTailBytes);
  EXPECT_TRUE(detail.ends_with("xxxxEND")) << detail.substr(detail.size() - 40);
  EXPECT_GT(fs::file_size(game() / "launcher-errors.log"), 64u << 20);
}

TEST_F(GameProcessTest, KilledGameNamesItsSignal) {
  auto child = launch("silent");
  ASSERT_TRUE(child) << child.error().message();
  ASSERT_EQ(::kill(child->pid(), SIGKILL), 0);
  auto sign = watch(*child);
  ASSERT_FALSE(sign);
  EXPECT_EQ(sign.error().kind(), ErrorKind::GameClosed);
  EXPECT_EQ(sign.error().message(), "signal: 9 (SIGKILL)\n");
}

TEST_F(GameProcessTest, ALogFromAnEarlierRunIsNotRead) {
  fs::create_directories(game() / "logs");
  ASSERT_TRUE(write_file(game() / "logs/latest.log", "LWJGL from yesterday\n"));
  const fs::path log = game() / "logs/latest.log";
  // Puts the log an hour before the launch. late-exit then stays alive for 800 ms, time for the
  // watch to meet the old mark if it would accept it.
  fs::last_write_time(log, fs::last_write_time(log) - std::chrono::hours(1));
  auto child = launch("late-exit");
  ASSERT_TRUE(child) << child.error().message();
  auto sign = watch(*child);
  ASSERT_FALSE(sign) << "the old mark was taken for a window";
  EXPECT_EQ(sign.error().kind(), ErrorKind::GameClosed);
}

TEST_F(GameProcessTest, ASilentGameCountsAsStartedAtTheTimeLimits) {
  auto child = launch("silent");
  ASSERT_TRUE(child) << child.error().message();
  // The same child is watched twice with one short limit each time: 300 ms in the second place
  // gives Fallback, in the third OuterBound. The other limit of 60 seconds stays out of reach.
  auto fallback = watch(
      *child, {std::chrono::milliseconds(20), std::chrono::milliseconds(300), std::chrono::seconds(60)});
  ASSERT_TRUE(fallback) << fallback.error().message();
  EXPECT_EQ(*fallback, launch::WindowSign::Fallback);
  auto outer = watch(
      *child, {std::chrono::milliseconds(20), std::chrono::seconds(60), std::chrono::milliseconds(300)});
  ASSERT_TRUE(outer) << outer.error().message();
  EXPECT_EQ(*outer, launch::WindowSign::OuterBound);
}

TEST_F(GameProcessTest, CancelledWatchLeavesTheGameRunning) {
  auto child = launch("silent");
  ASSERT_TRUE(child) << child.error().message();
  std::stop_source stop;
  // The 200 ms are far below the 60 and 90 seconds of kLongWatch, so the stop request is what ends
  // the wait. The thread is declared after stop and joins on destruction, so its reference stays
  // valid.
  std::jthread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.request_stop();
  });
  auto sign = watch(*child, kLongWatch, stop.get_token());
  ASSERT_FALSE(sign);
  EXPECT_EQ(sign.error().kind(), ErrorKind::Cancelled);
  EXPECT_TRUE(is_game_running(static_cast<std::uint32_t>(child->pid())));
}

TEST_F(GameProcessTest, ChangesSavedDuringTheInstallationSurviveTheStartRecord) {
  auto renamed = load_instance(data, "alpha").value();
  // The fixture's instance member still has the old name and is what launch passes on, so the
  // start record must build on the saved record, not on the argument.
  renamed.name = "Renamed meanwhile";
  ASSERT_TRUE(save_instance(data, renamed));
  auto child = launch("silent");
  ASSERT_TRUE(child) << child.error().message();
  auto recorded = load_instance(data, "alpha").value();
  EXPECT_EQ(recorded.name, "Renamed meanwhile");
  EXPECT_EQ(recorded.process, static_cast<std::uint32_t>(child->pid()));
}

TEST_F(GameProcessTest, AMissingRuntimeIsIoAndLeavesAnEmptyErrorLog) {
  // Only the link is removed, so the launch fails for want of bin/java. The error log must exist
  // by then: a missing file would read as "?" and not as empty.
  fs::remove(data / "runtimes" / kFixtureComponent / "bin" / "java");
  auto child = launch("window");
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_file(game() / "launcher-errors.log").value_or("?"), "");
  auto recorded = load_instance(data, "alpha").value();
  EXPECT_FALSE(recorded.process.has_value());
  EXPECT_FALSE(recorded.last_played.has_value());
}

TEST(LogTail, KeepsTheLastTwelveLines) {
  struct Case {
    std::string text;
    std::string tail;
  };
  std::string twenty;
  std::string nine_to_twenty;
  for (int i = 1; i <= 20; ++i) {
    twenty += "line " + std::to_string(i) + "\n";
    if (i >= 9) nine_to_twenty += (i > 9 ? "\nline " : "line ") + std::to_string(i);
  }
  // In the long case "\nshort" takes 6 bytes, leaving kTailBytes - 6 for the y's. The last text is
  // kTailBytes + 1 bytes long, so the cut falls inside its two-byte first character; the second
  // byte is dropped too and kTailBytes - 1 remain. A carriage return goes only together with a
  // line feed, so "end\r" keeps its own.
  const Case cases[] = {
      {"", ""},
      {"one", "one"},
      {"one\n", "one"},
      {"one\r\ntwo\r\n", "one\ntwo"},
      {"one\n\ntwo", "one\n\ntwo"},
      {"\n", ""},
      {"end\r", "end\r"},
      {twenty, nine_to_twenty},
      // Bounded in bytes as well: the end of a line longer than the bound.
      {std::string(launch::kTailBytes + 10, 'y') + "\nshort\n",
       std::string(launch::kTailBytes - 6, 'y') + "\nshort"},
      {"\xc3\xa9" + std::string(launch::kTailBytes - 1, 'y'), std::string(launch::kTailBytes - 1, 'y')}};
  for (const auto& c : cases) EXPECT_EQ(launch::log_tail(c.text), c.tail) << c.text;
}

// The three values are whether the process exited by itself, the exit code or signal number, and
// whether core was dumped.
TEST(ExitStatusText, NamesCodesAndSignals) {
  EXPECT_EQ(launch::exit_status_text({true, 1, false}), "exit status: 1");
  EXPECT_EQ(launch::exit_status_text({false, 9, false}), "signal: 9 (SIGKILL)");
  EXPECT_EQ(launch::exit_status_text({false, 6, true}), "signal: 6 (SIGABRT) (core dumped)");
  EXPECT_EQ(launch::exit_status_text({false, 11, false}), "signal: 11 (SIGSEGV)");
}
