// Helper programs run to their end: captured output, exit, process group and
// cancel. The programs here are the system's own tools.

#include "core/platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::read_text;
using vantorel_test::TempDir;

namespace {

// Runs the script through /bin/sh -c. The default stop token has no source behind it, so such a
// run can't be cancelled.
Result<CapturedRun> shell(const std::string& script, const std::filesystem::path& cwd = {},
                          std::stop_token stop = {}) {
  return run_captured({"/bin/sh", {"-c", script}, cwd}, stop);
}

// Gone, or only waiting to be reaped by whoever adopted it.
bool process_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself contain blanks or a ')', so the state is
  // looked up from the last one. In "42 (a) b) Z 1" the Z is two characters after it.
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// Polls for about 5 seconds, 500 times 10 ms, because a killed process may end a little after the
// signal was sent.
bool wait_until_ended(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    if (process_ended(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

pid_t wait_for_pid_file(const std::filesystem::path& file) {
  for (int i = 0; i < 1000; ++i) {
    std::ifstream in(file);
    pid_t pid = 0;
    // The shell creates the file before echo writes to it, so an empty file is possible; reading
    // then fails and the next round tries again. After about 5 seconds the result is 0.
    if (in >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

}  // namespace

TEST(ChildProcess, OutputsAreCapturedApartAndExitIsReported) {
  const auto run = shell("printf 'one\\ntwo'; printf 'warn\\n' >&2; exit 3");
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->out, "one\ntwo");
  EXPECT_EQ(run->err, "warn\n");
  EXPECT_TRUE(run->exit.exited);
  EXPECT_EQ(run->exit.code, 3);
  EXPECT_FALSE(run->exit.success());

  // The shell signals itself, so there is no exit status and code holds the signal number instead.
  const auto killed = shell("kill -TERM $$");
  ASSERT_TRUE(killed);
  EXPECT_FALSE(killed->exit.exited);
  EXPECT_EQ(killed->exit.code, SIGTERM);
  EXPECT_FALSE(killed->exit.success());
}

TEST(ChildProcess, LargeOutputOnBothStreamsDoesNotBlock) {
  // Far more than a pipe holds, on both streams at once.
  const auto run = shell("head -c 3000000 /dev/zero | tr '\\0' a; head -c 2000000 /dev/zero | tr '\\0' b >&2");
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->out.size(), 3000000u);
  EXPECT_EQ(run->err.size(), 2000000u);
  EXPECT_TRUE(run->exit.success());
}

TEST(ChildProcess, EmptyInputWorkingFolderOwnGroupAndArgumentsAsGiven) {
  TempDir dir;
  // cat returns only at the end of its input, so getting to pwd at all shows that the input is
  // empty. The "sh" after the script becomes $0 and the last three arguments become "$@"; printf
  // repeats its format for each of them.
  const auto run = run_captured({"/bin/sh",
                                 {"-c", "cat; pwd; ps -o pgid= -p $$ | tr -d ' '; echo $$; printf '%s|' \"$@\"", "sh",
                                  "a b", "$HOME", "'q'"},
                                 dir.path()});
  ASSERT_TRUE(run) << run.error().message();
  std::istringstream lines(run->out);
  std::string cwd, group, pid, args;
  std::getline(lines, cwd);
  std::getline(lines, group);
  std::getline(lines, pid);
  std::getline(lines, args);
  // The temporary folder may be reached through a symbolic link, so the resolved path is compared.
  EXPECT_EQ(std::filesystem::path(cwd), std::filesystem::canonical(dir.path()));
  EXPECT_EQ(group, pid);  // the leader of a group of its own
  // Cancel kills the child's whole group. If the child shared ours, the tests would be killed with
  // it.
  EXPECT_NE(group, std::to_string(::getpgrp()));
  EXPECT_EQ(args, "a b|$HOME|'q'|");  // no shell between us and the program
}

TEST(ChildProcess, ProgramThatCannotStartIsIo) {
  TempDir dir;
  auto run = run_captured({dir / "missing-java", {}, {}});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), LauncherError::io_errno(ENOENT));
  // This file exists but has no execute permission, which gives a different errno from a missing
  // one.
  vantorel_test::write_text(dir / "not-executable", "#!/bin/sh\n");
  run = run_captured({dir / "not-executable", {}, {}});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), LauncherError::io_errno(EACCES));
}

TEST(ChildProcess, CancelKillsTheWholeGroup) {
  TempDir dir;
  std::stop_source stop;
  std::optional<Result<CapturedRun>> result;
  std::thread runner([&] {
    result = shell("sleep 60 & echo $! > grandchild.pid; echo $$ > child.pid; wait", dir.path(), stop.get_token());
  });
  // The grandchild's pid is written first and wait keeps the shell running, so both processes are
  // alive when the stop is requested.
  const pid_t child = wait_for_pid_file(dir / "child.pid");
  const pid_t grandchild = wait_for_pid_file(dir / "grandchild.pid");
  ASSERT_GT(child, 0);
  ASSERT_GT(grandchild, 0);
  stop.request_stop();
  runner.join();
  // The runner thread writes result, so it is read only after the join.
  ASSERT_TRUE(result && !*result);
  EXPECT_EQ(result->error().kind(), ErrorKind::Cancelled);
  // The sleep would last 60 seconds, far longer than the polling, so an end seen here comes from
  // the kill.
  EXPECT_TRUE(wait_until_ended(child));
  EXPECT_TRUE(wait_until_ended(grandchild));
}

TEST(ChildProcess, AStoppedTokenStartsNothing) {
  TempDir dir;
  std::stop_source stop;
  stop.request_stop();
  const auto run = shell("touch started", dir.path(), stop.get_token());
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind(), ErrorKind::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(dir / "started"));
}

TEST(ChildProcess, ALeftoverProcessHoldingThePipesDoesNotHoldTheCaller) {
  TempDir dir;
  // The child ends at once; what it started keeps both pipes open.
  const auto run = shell("(sleep 30; echo late) & echo $$ > group.pid; echo done", dir.path());
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->out, "done\n");
  const pid_t group = wait_for_pid_file(dir / "group.pid");
  // The shell leads its group, so its negated pid reaches the leftover processes. A pid of 0 must
  // not get here, as kill would then signal the tests' own group.
  if (group > 0) ::kill(-group, SIGKILL);
}
