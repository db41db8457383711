#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/launch/game_watch.h"
#include "core/launch/log_mark_scan.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::TempDir;
namespace fs = std::filesystem;

namespace {

// Writes at an offset of the same file, as a game that appends or rewrites in place.
void write_at(const fs::path& path, std::string_view bytes, off_t offset, int flags = 0) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}
void append(const fs::path& path, std::string_view bytes) {
  const auto size = fs::exists(path) ? fs::file_size(path) : 0;
  write_at(path, bytes, static_cast<off_t>(size));
}

}  // namespace

TEST(LogMarkScan, ReadsWhatIsNewOnlyAndFindsAMarkSplitBetweenWrites) {
  TempDir dir;
  const fs::path log = dir / "latest.log";
  launch::LogMarkScan scan(log, "LWJGL");
  EXPECT_FALSE(scan.look());  // not written yet

  append(log, "[main/INFO]: Loading Minecraft\n");
  EXPECT_FALSE(scan.look());
  // What was read is never read again: a mark written over it in place goes unseen.
  write_at(log, "LWJGL", 0);
  append(log, "[main/INFO]: Setting user\n[Render thread/INFO]: Backend library: LW");
  EXPECT_FALSE(scan.look());
  append(log, "JGL version 3.3.1\n");
  EXPECT_TRUE(scan.look());
  EXPECT_TRUE(scan.look());
}

TEST(LogMarkScan, AMarkAcrossTheReadBufferIsFound) {
  // One look reads through a buffer of 64 KiB; the mark at every position around its edge.
  constexpr std::size_t kPiece = 64 * 1024;
  for (const std::size_t at : {std::size_t{0}, kPiece - 5, kPiece - 4, kPiece - 1, kPiece, 3 * kPiece - 2}) {
    TempDir dir;
    std::string text(at, '.');
    text += "LWJGL";
    text.append(100, '.');
    vantorel_test::write_text(dir / "latest.log", text);
    launch::LogMarkScan scan(dir / "latest.log", "LWJGL");
    EXPECT_TRUE(scan.look()) << at;
  }
  TempDir dir;
  vantorel_test::write_text(dir / "latest.log", std::string(kPiece - 2, '.') + "LWJ" + "GX");
  EXPECT_FALSE(launch::LogMarkScan(dir / "latest.log", "LWJGL").look());
}

TEST(LogMarkScan, AReplacedOrShortenedLogIsReadFromItsStart) {
  TempDir dir;
  const fs::path log = dir / "latest.log";
  {
    // Replaced by a longer file (a log rolled over at start-up): another inode.
    vantorel_test::write_text(log, "[old/INFO]: started\n");
    launch::LogMarkScan scan(log, "LWJGL");
    EXPECT_FALSE(scan.look());
    vantorel_test::write_text(dir / "fresh.log", "LWJGL " + std::string(200, '.'));
    fs::rename(dir / "fresh.log", log);
    EXPECT_TRUE(scan.look());
  }
  {
    // Cut shorter in place and written again.
    vantorel_test::write_text(log, std::string(500, '.'));
    launch::LogMarkScan scan(log, "LWJGL");
    EXPECT_FALSE(scan.look());
    write_at(log, "LWJGL\n", 0, O_TRUNC);
    EXPECT_TRUE(scan.look());
  }
}

TEST(LogFileTail, AHugeLineGivesABoundedTail) {
  TempDir dir;
  const fs::path log = dir / "launcher-errors.log";
  // 64 MiB in one line (sparse, so the test itself stays small), then its end.
  write_at(log, "", 0);
  fs::resize_file(log, 64u << 20);
  append(log, "Exception in thread \"main\" java.lang.OutOfMemoryError\n");
  const std::string tail = launch::log_file_tail(log);
  EXPECT_EQ(tail.size(), launch::kTailBytes - 1);  // the final line break is no line of its own
  EXPECT_TRUE(tail.ends_with("Exception in thread \"main\" java.lang.OutOfMemoryError"));

  // A cut inside a character starts the tail at the next whole one.
  std::string euros;
  for (int i = 0; i < 6000; ++i) euros += "\u20ac";
  vantorel_test::write_text(log, euros);
  std::string expected;
  for (std::size_t i = 0; i < (launch::kTailBytes - 1) / 3; ++i) expected += "\u20ac";
  EXPECT_EQ(launch::log_file_tail(log), expected);

  // Twenty short lines: the last twelve, as from the whole text.
  std::string lines;
  for (int i = 1; i <= 20; ++i) lines += "line " + std::to_string(i) + "\r\n";
  vantorel_test::write_text(log, lines);
  EXPECT_EQ(launch::log_file_tail(log), launch::log_tail(lines));

  // Not UTF-8, or not there: empty.
  vantorel_test::write_text(log, "bad \xff byte\n");
  EXPECT_EQ(launch::log_file_tail(log), "");
  EXPECT_EQ(launch::log_file_tail(dir / "missing.log"), "");
}
