/*
 * Checks that staged content appears at its target path only on commit, and that commit, discard,
 * destruction and failure leave no stray entries in the folder. The parameterized tests run once
 * for each staging mode, in a fresh temporary folder: create() opens the staged file, write()
 * appends to it, and commit() or discard() ends it. The last test passes its own links folder
 * instead, to see when unnamed staging falls back to a file at part_path(target).
 */
#include "core/fs/staged_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

class StagedFileTest : public ::testing::TestWithParam<StagedFile::Staging> {
 protected:
  Result<StagedFile> create(const fs::path& target) { return StagedFile::create(target, GetParam()); }
  TempDir dir;
};

// Counts direct children only, folders and dangling links included. After a commit, a count of 1
// therefore means the target and nothing else.
std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

TEST_P(StagedFileTest, TargetAppearsOnlyOnCommit) {
  const fs::path target = dir / "lib.jar";
  auto file = create(target);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write("part one, "));
  ASSERT_TRUE(file->write("part two"));
  EXPECT_FALSE(fs::exists(target));
  ASSERT_TRUE(file->commit());
  EXPECT_EQ(read_text(target), "part one, part two");
  EXPECT_EQ(entries(dir.path()), 1u);
  // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the committed file must have mode 0644, as if it had been created directly.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(target).permissions()), 0666 & ~mask);
}

TEST_P(StagedFileTest, CommitReplacesAnOldFileAndAStalePart) {
  const fs::path target = dir / "lib.jar";
  write_text(target, "old");
  write_text(part_path(target), "stale part of an earlier run");
  auto file = create(target);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write("new"));
  // The old file stays readable under its name until commit, even after the new bytes are written.
  EXPECT_EQ(read_text(target), "old");
  ASSERT_TRUE(file->commit());
  EXPECT_EQ(read_text(target), "new");
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST_P(StagedFileTest, StalePartGoesWhenItsTargetIsCommitted) {
  const fs::path target = dir / "lib.jar";
  write_text(part_path(target), "stale part of an earlier run");
  auto file = create(target);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write("new"));
  ASSERT_TRUE(file->commit());
  EXPECT_EQ(read_text(target), "new");
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST_P(StagedFileTest, StalePartThatIsADanglingLinkGoesToo) {
  if (GetParam() != StagedFile::Staging::Unnamed) GTEST_SKIP() << "a named part is the staged file itself";
  const fs::path target = dir / "lib.jar";
  // fs::exists follows links and reports false for this dangling one, so the checks after the
  // commit use is_symlink and the entry count, which see the link itself.
  fs::create_symlink(dir / "gone", part_path(target));
  auto file = create(target);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write("new"));
  ASSERT_TRUE(file->commit());
  EXPECT_EQ(read_text(target), "new");
  EXPECT_FALSE(fs::is_symlink(part_path(target)));
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST_P(StagedFileTest, DiscardLeavesNothing) {
  const fs::path target = dir / "lib.jar";
  auto file = create(target);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write("unwanted"));
  ASSERT_TRUE(file->discard());
  EXPECT_EQ(entries(dir.path()), 0u);
}

TEST_P(StagedFileTest, AbandonedFileLeavesNothing) {
  const fs::path target = dir / "lib.jar";
  {
    // Neither commit nor discard is called. The end of this block destroys the file, and that
    // alone must clean up.
    auto file = create(target);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("half"));
  }
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(part_path(target)));
  EXPECT_EQ(entries(dir.path()), 0u);
}

TEST_P(StagedFileTest, AFailedCommitLeavesNoPart) {
  // A file cannot replace a folder, so this folder at the target path makes the commit fail after
  // a normal create and write.
  fs::create_directories(dir / "lib.jar" / "inside");
  {
    auto file = create(dir / "lib.jar");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("x"));
    ASSERT_FALSE(file->commit());
  }
  // Counted after the staged file is destroyed. The one entry is the lib.jar folder itself.
  EXPECT_EQ(entries(dir.path()), 1u);
  EXPECT_TRUE(fs::is_directory(dir / "lib.jar" / "inside"));
}

TEST_P(StagedFileTest, MissingFolderIsIo) {
  auto file = create(dir / "missing" / "lib.jar");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().kind(), ErrorKind::Io);
  EXPECT_EQ(file.error().io_error().os_code, ENOENT);
}

TEST_P(StagedFileTest, CommitOntoAFolderIsIo) {
  fs::create_directories(dir / "lib.jar" / "inside");
  auto file = create(dir / "lib.jar");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write("x"));
  auto committed = file->commit();
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(fs::is_directory(dir / "lib.jar" / "inside"));
}

INSTANTIATE_TEST_SUITE_P(Staging, StagedFileTest,
                         ::testing::Values(StagedFile::Staging::Unnamed, StagedFile::Staging::Named),
                         [](const auto& info) {
                           // Becomes the suffix of the test name, as in
                           // Staging/StagedFileTest.DiscardLeavesNothing/Unnamed.
                           return info.param == StagedFile::Staging::Unnamed ? std::string("Unnamed")
                                                                             : std::string("Named");
                         });

TEST(StagedFileLinks, UnnamedFileIsStagedAsPartWhereItsLinkCannotBeReached) {
  TempDir dir;
  fs::create_directories(dir / "empty");
  struct Case {
    const char* name;
    std::string links;
    bool named;
  };
  // Each row gives the folder where the descriptor's link is looked up, and whether a named part
  // is expected. A missing folder and an empty one must both lead to the fallback, not to an
  // error.
  const Case cases[] = {
      {"links of the process", std::string(StagedFile::kDescriptorLinks), false},
      {"no such folder", (dir / "missing").string(), true},
      {"a folder without the link", (dir / "empty").string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir / "lib.jar";
    auto file = StagedFile::create(target, StagedFile::Staging::Unnamed, c.links);
    ASSERT_TRUE(file) << file.error().message();
    ASSERT_TRUE(file->write(c.name));
    // Looked at between write and commit, the only time when the two ways of staging differ on
    // disk.
    EXPECT_EQ(fs::exists(part_path(target)), c.named);
    ASSERT_TRUE(file->commit()) << c.name;
    EXPECT_EQ(read_text(target), c.name);
    EXPECT_FALSE(fs::exists(part_path(target)));
  }
}
