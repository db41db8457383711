/*
 * Checks saving JSON through a temporary file, measuring a folder and reading the clock. Saves
 * write to a name derived from the target and then take the target's place, so the tests look at
 * both names after success, after a failure and after many threads saved one path. Each test that
 * touches the disk works in its own TempDir.
 */
#include "core/fs/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "core/json/json_value.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::read_text;
using vantorel_test::TempDir;

TEST(WriteJsonAtomic, WritesPrettyJsonWithoutFinalNewlineCreatingFolders) {
  TempDir dir;
  const auto target = dir / "a/b/settings.json";
  nlohmann::ordered_json value;
  value["zeta"] = 1;
  value["alpha"] = {{"x", true}};
  ASSERT_TRUE(write_json_atomic(target, value));
  EXPECT_EQ(read_text(target), "{\n  \"zeta\": 1,\n  \"alpha\": {\n    \"x\": true\n  }\n}");
  EXPECT_FALSE(fs::exists(dir / "a/b/settings.json.tmp"));
}

TEST(WriteJsonAtomic, TemporaryNameReplacesTheExtension) {
  EXPECT_EQ(json_temp_path("/d/settings.json"), "/d/settings.json.tmp");
  EXPECT_EQ(json_temp_path("/d/album"), "/d/album.json.tmp");
  // Only the last extension is exchanged: .v2 goes, while a name without one, such as album,
  // simply gains .json.tmp.
  EXPECT_EQ(json_temp_path("/d/profile.v2"), "/d/profile.json.tmp");
}

TEST(WriteJsonAtomic, FailureIsIoAndKeepsThePreviousFile) {
  TempDir dir;
  const auto target = dir / "keep.json";
  ASSERT_TRUE(write_json_atomic(target, nlohmann::ordered_json{{"v", 1}}));
  // A folder in place of the temporary file makes the write fail.
  fs::create_directory(dir / "keep.json.tmp");
  auto r = write_json_atomic(target, nlohmann::ordered_json{{"v", 2}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_text(target), "{\n  \"v\": 1\n}");
  // Whatever was at the temporary name is not the save's own to remove.
  EXPECT_TRUE(fs::is_directory(dir / "keep.json.tmp"));
}

TEST(WriteJsonAtomic, AFailureAfterTheTemporaryFileIsMadeRemovesIt) {
  const nlohmann::ordered_json big{{"payload", std::string(4096, 'x')}};
  struct Case {
    const char* what;
    bool fill_disk;  // else the target is a folder with a file in it, so the rename fails
  };
  // The two cases fail at different stages, the write and the rename, and both must clean up the
  // temporary file and leave the target as it was.
  for (const Case c : {Case{"the disk fills while writing", true}, Case{"the rename is refused", false}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto target = dir / "record.json";
    vantorel_test::FileSizeLimit limit;
    if (c.fill_disk) {
      ASSERT_TRUE(write_json_atomic(target, nlohmann::ordered_json{{"v", 1}}));
      // The 4096-character payload cannot fit in 100 bytes, so the write stops partway; the small
      // first save was made before the limit.
      limit.impose(100);
    } else {
      vantorel_test::write_text(target / "inside", "kept");
    }
    auto saved = write_json_atomic(target, big);
    // Lifted before any check, so that an early return from a failed assertion or the reads below
    // do not run under the limit.
    limit.lift();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), ErrorKind::Io);
    EXPECT_FALSE(fs::exists(dir / "record.json.tmp"));
    EXPECT_EQ(read_text(c.fill_disk ? target : target / "inside"), c.fill_disk ? "{\n  \"v\": 1\n}" : "kept");
  }
}

TEST(WriteJsonAtomic, ConcurrentWritersOfOnePathLeaveAWholeFile) {
  TempDir dir;
  const auto target = dir / "shared.json";
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        nlohmann::ordered_json value;
        value["writer"] = t;
        // Length and letter both follow from the writer's number: writer 3 saves 1300 times 'd'. A
        // file mixed from two saves would not match its own writer field.
        value["payload"] = std::string(1000 + t * 100, static_cast<char>('a' + t));
        ASSERT_TRUE(write_json_atomic(target, value));
      }
    });
  }
  for (auto& th : threads) th.join();
  auto parsed = json::parse(read_text(target));
  ASSERT_TRUE(parsed) << parsed.error().message();
  const int writer = static_cast<int>(parsed->find("writer")->unsigned_);
  EXPECT_EQ(parsed->find("payload")->text, std::string(1000 + writer * 100, static_cast<char>('a' + writer)));
}

TEST(FolderSize, CountsFilesRecursivelyAndLinksByTheirOwnLength) {
  TempDir dir;
  EXPECT_EQ(folder_size(dir / "missing"), 0u);
  vantorel_test::write_text(dir / "big/a.bin", std::string(1000, 'x'));
  vantorel_test::write_text(dir / "big/sub/b.bin", std::string(234, 'y'));
  EXPECT_EQ(folder_size(dir / "big"), 1234u);
  fs::create_directory_symlink(dir / "big", dir / "link");
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
  // A link counts with the size lstat gives for the link itself, not the 1234 bytes of the folder
  // it leads to.
  EXPECT_EQ(folder_size(dir / "link"), static_cast<std::uint64_t>(st.st_size));
}

TEST(UnixNow, IsAfterTheProjectStarted) { EXPECT_GT(unix_now(), 1'700'000'000u); }
