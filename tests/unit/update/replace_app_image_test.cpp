/*
 * Tests the last steps of an install on their own: naming the temporary copy, putting it in the
 * AppImage's place, and starting the result. replace_app_image is given the expected digest as
 * well as the path, because the download may have changed since it was checked. The relaunch test
 * starts a real shell script and waits for the file it leaves behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "app/commands/update_commands.h"
#include "core/update/update_install.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/update/update_fixture.h"

using namespace launcher_core;
using vantorel_test::read_text;
using vantorel_test::sha256_of;
using vantorel_test::TempDir;
using vantorel_test::write_text;

// The folder stays the same, so the copy lies beside the AppImage. A name without an extension
// gains ".new".
TEST(ReplacementPath, TheLastExtensionBecomesNew) {
  EXPECT_EQ(replacement_path("/opt/app/run.AppImage"), "/opt/app/run.new");
  EXPECT_EQ(replacement_path("/opt/app/run"), "/opt/app/run.new");
  EXPECT_EQ(replacement_path("/opt/app/run.tar.gz"), "/opt/app/run.tar.new");
}

TEST(ReplaceAppImage, ALinkAtTheCopysNameIsReplacedNotFollowed) {
  TempDir dir;
  write_text(dir / "download", "new");
  write_text(dir / "run.AppImage", "old");
  write_text(dir / "elsewhere", "keep me");
  // Writing through this link would overwrite "elsewhere", which must keep its text.
  std::filesystem::create_symlink(dir / "elsewhere", dir / "run.new");
  ASSERT_TRUE(replace_app_image(dir / "download", dir / "run.AppImage", sha256_of("new")));
  EXPECT_EQ(read_text(dir / "run.AppImage"), "new");
  EXPECT_EQ(read_text(dir / "elsewhere"), "keep me");
  // exists() on a plain path follows links; symlink_status() looks at the name itself, so even a
  // dangling link would be noticed.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "run.new")));
  struct stat st {};
  // lstat does not follow links, so a link left under the AppImage's name would fail the regular
  // file check.
  ASSERT_EQ(::lstat((dir / "run.AppImage").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(ReplaceAppImage, ACopyThatIsNotTheSignedBytesIsDropped) {
  TempDir dir;
  // The download changed on disk after it was checked.
  write_text(dir / "download", "tampered");
  write_text(dir / "run.AppImage", "old");
  auto done = replace_app_image(dir / "download", dir / "run.AppImage", sha256_of("new"));
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind(), ErrorKind::Integrity);
  EXPECT_EQ(read_text(dir / "run.AppImage"), "old");
  EXPECT_FALSE(std::filesystem::exists(dir / "run.new"));

  // A folder that cannot take the copy is an Io error; nothing changes.
  done = replace_app_image(dir / "download", dir / "missing/run.AppImage", sha256_of("tampered"));
  // The digest passed here fits the download, so the missing folder is the sole cause of the
  // failure.
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind(), ErrorKind::Io);
}

TEST(RelaunchAppImage, TheNewFileStartsAfterwardsWithoutArguments) {
  TempDir dir;
  const auto marker = dir / "started";
  const auto app = dir / "run.AppImage";
  // The script writes its argument count to a ".part" file and renames it afterwards, so the
  // marker appears with its content complete and the loop below cannot read it half written.
  write_text(app, "#!/bin/sh\necho \"$#\" > '" + marker.string() + ".part' && mv '" + marker.string() +
                      ".part' '" + marker.string() + "'\n");
  std::filesystem::permissions(app, std::filesystem::perms::owner_all);
  ASSERT_TRUE(vantorel::commands::relaunch_app_image(app));
  // The shell waits a second first; allow it plenty.
  for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i) {
    // At most 1000 waits of 10 ms, about ten seconds in total.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(marker));
  EXPECT_EQ(read_text(marker), "0\n");
}
