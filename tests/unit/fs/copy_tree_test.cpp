/*
 * Checks copying a folder tree into a target that may be absent or already hold files. The target
 * folder is made first and the entries follow; regular files and folders are copied, while links
 * and pipes are passed over without an error. An optional predicate on names leaves out entries
 * directly below the source. The first failure ends the copy with an Io error, and the target
 * folder stays.
 */
#include "core/fs/copy_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/content/excluded_names.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

TEST(CopyTree, CopiesFilesAndFoldersWithTheirPermissions) {
  TempDir dir;
  write_text(dir / "from/options.txt", "fov:70");
  write_text(dir / "from/mods/a.jar", "jar");
  write_text(dir / "from/saves/world/level.dat", "level");
  fs::create_directories(dir / "from/empty");
  // Read and execute without write is a mode that a newly created file would not get by default,
  // so finding it at the target shows that the permissions were carried over.
  fs::permissions(dir / "from/mods/a.jar", fs::perms::owner_read | fs::perms::owner_exec);
  // Longer than the new contents, 28 characters against 6, so writing over the old file without
  // cutting it would leave a tail.
  write_text(dir / "to/options.txt", "old contents that are longer");

  ASSERT_TRUE(copy_tree(dir / "from", dir / "to"));
  EXPECT_EQ(read_text(dir / "to/options.txt"), "fov:70");
  EXPECT_EQ(read_text(dir / "to/mods/a.jar"), "jar");
  EXPECT_EQ(read_text(dir / "to/saves/world/level.dat"), "level");
  EXPECT_TRUE(fs::is_directory(dir / "to/empty"));
  EXPECT_EQ(fs::status(dir / "to/mods/a.jar").permissions(), fs::perms::owner_read | fs::perms::owner_exec);
}

TEST(CopyTree, SkipsExcludedNamesAtTheTopLevelOnly) {
  TempDir dir;
  write_text(dir / "from/logs/latest.log", "top");
  // Left out in spite of its capital I, while the lower-case instance.json one level down in
  // config is copied.
  write_text(dir / "from/Instance.json", "{}");
  write_text(dir / "from/config/logs/kept.log", "nested");
  write_text(dir / "from/config/instance.json", "{}");
  write_text(dir / "from/mods/m.jar", "m");

  ASSERT_TRUE(copy_tree(dir / "from", dir / "skipped", is_excluded_name));
  EXPECT_FALSE(fs::exists(dir / "skipped/logs"));
  EXPECT_FALSE(fs::exists(dir / "skipped/Instance.json"));
  EXPECT_EQ(read_text(dir / "skipped/config/logs/kept.log"), "nested");
  EXPECT_TRUE(fs::exists(dir / "skipped/config/instance.json"));
  EXPECT_TRUE(fs::exists(dir / "skipped/mods/m.jar"));

  // Without a predicate the same source is copied in full.
  ASSERT_TRUE(copy_tree(dir / "from", dir / "all"));
  EXPECT_EQ(read_text(dir / "all/logs/latest.log"), "top");
  EXPECT_TRUE(fs::exists(dir / "all/Instance.json"));
}

TEST(CopyTree, LeavesOutLinksAndSpecialFiles) {
  TempDir dir;
  write_text(dir / "from/real.txt", "r");
  write_text(dir / "outside/secret.txt", "s");
  fs::create_symlink(dir / "outside/secret.txt", dir / "from/file-link");
  fs::create_directory_symlink(dir / "outside", dir / "from/folder-link");
  // Opening a pipe for reading blocks until something writes to it, so a copy that tried to read
  // this entry would hang.
  ASSERT_EQ(::mkfifo((dir / "from/pipe").c_str(), 0600), 0);

  ASSERT_TRUE(copy_tree(dir / "from", dir / "to"));
  EXPECT_EQ(read_text(dir / "to/real.txt"), "r");
  // symlink_status looks at the entry itself; a plain exists would follow the link and overlook a
  // copied one that dangles.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "to/file-link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "to/folder-link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "to/pipe")));
}

TEST(CopyTree, EmptySourceGivesAnEmptyFolder) {
  TempDir dir;
  fs::create_directories(dir / "from");
  // The missing parents a and b are made along with the target.
  ASSERT_TRUE(copy_tree(dir / "from", dir / "a/b/to", is_excluded_name));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/to"));
  EXPECT_TRUE(fs::is_empty(dir / "a/b/to"));
}

TEST(CopyTree, MissingSourceFailsAfterTheTargetWasMade) {
  TempDir dir;
  auto result = copy_tree(dir / "missing", dir / "to");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_EQ(result.error().io_error().os_code, ENOENT);
  // The target is made before the source is read, so a caller that sees this failure still finds
  // an empty folder there.
  EXPECT_TRUE(fs::is_directory(dir / "to"));
}

TEST(CopyTree, FileThatCannotTakeItsPlaceEndsTheCopyWithIo) {
  TempDir dir;
  write_text(dir / "from/a/inner.txt", "kept");
  write_text(dir / "from/a/taken.txt", "x");
  // A folder where the file must go cannot be replaced by it.
  fs::create_directories(dir / "to/a/taken.txt/child");
  auto result = copy_tree(dir / "from", dir / "to");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  // The obstructing folder keeps its contents. Whether inner.txt was copied before the failure is
  // not checked.
  EXPECT_TRUE(fs::exists(dir / "to/a/taken.txt/child"));
}
