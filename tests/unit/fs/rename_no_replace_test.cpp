#include "core/fs/rename_no_replace.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/temp_dir.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

using Rename = Status (*)(const fs::path&, const fs::path&);

// The kernel's no-replace rename, and the way taken where a file system refuses it.
class RenameNoReplace : public ::testing::TestWithParam<Rename> {
 protected:
  Status move(const fs::path& from, const fs::path& to) { return GetParam()(from, to); }
  TempDir dir;
};

}  // namespace

TEST_P(RenameNoReplace, MovesAFileOrAFolderToAFreeName) {
  write_text(dir / "a.jar", "mod");
  ASSERT_TRUE(move(dir / "a.jar", dir / "a.jar.disabled"));
  EXPECT_FALSE(fs::exists(dir / "a.jar"));
  EXPECT_EQ(read_text(dir / "a.jar.disabled"), "mod");

  write_text(dir / "built/minecraft/keep", "x");
  ASSERT_TRUE(move(dir / "built", dir / "World"));
  EXPECT_FALSE(fs::exists(dir / "built"));
  EXPECT_EQ(read_text(dir / "World/minecraft/keep"), "x");
}

TEST_P(RenameNoReplace, RefusesATakenNameAndMovesNothing) {
  struct Case {
    const char* what;
    bool folder;  // what is moved
    void (*occupy)(const fs::path& to);
    bool (*untouched)(const fs::path& to);
  };
  const auto file = [](const fs::path& to) { write_text(to, "other"); };
  const auto same_file = [](const fs::path& to) { return read_text(to) == "other"; };
  const Case cases[] = {
      {"a file onto a file", false, file, same_file},
      {"a file onto a dangling link", false, [](const fs::path& to) { fs::create_symlink("nowhere", to); },
       [](const fs::path& to) { return fs::is_symlink(to) && fs::read_symlink(to) == "nowhere"; }},
      // A plain rename would silently replace an empty folder.
      {"a folder onto an empty folder", true, [](const fs::path& to) { fs::create_directory(to); },
       [](const fs::path& to) { return fs::is_directory(to) && fs::is_empty(to); }},
      {"a folder onto a file", true, file, same_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    const fs::path from = here / "from";
    const fs::path to = here / "to";
    if (c.folder) {
      write_text(from / "inside", "mine");
    } else {
      write_text(from, "mine");
    }
    c.occupy(to);
    const auto moved = move(from, to);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), LauncherError::io_errno(EEXIST));
    EXPECT_EQ(read_text(c.folder ? from / "inside" : from), "mine");
    EXPECT_TRUE(c.untouched(to));
  }
}

TEST_P(RenameNoReplace, AMissingSourceLeavesTheTargetNameFree) {
  const auto moved = move(dir / "gone.jar", dir / "gone.jar.disabled");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), LauncherError::io_errno(ENOENT));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "gone.jar.disabled")));
}

INSTANTIATE_TEST_SUITE_P(BothWays, RenameNoReplace,
                         ::testing::Values(&rename_no_replace, &rename_over_placeholder),
                         [](const ::testing::TestParamInfo<Rename>& info) {
                           return info.param == &rename_no_replace ? "Kernel" : "Placeholder";
                         });

TEST(RenameOverPlaceholder, AFailedMoveTakesItsPlaceholderAway) {
  TempDir dir;
  write_text(dir / "folder/inside", "mine");
  // A folder cannot move into its own subtree: the rename fails after the placeholder exists.
  const auto moved = rename_over_placeholder(dir / "folder", dir / "folder/inner");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind(), ErrorKind::Io);
  EXPECT_FALSE(fs::exists(dir / "folder/inner"));
  EXPECT_EQ(read_text(dir / "folder/inside"), "mine");
}
