/*
 * Checks a handle on an opened folder through which entries are listed, examined and removed by
 * name. The handle stays with the folder it opened, whatever is later put at that path, and each
 * operation takes one plain name in it. Removing an entry that is a link removes the link and not
 * what it leads to. Files outside the folder are compared before and after to prove this.
 */
#include "core/fs/opened_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/folder_contents.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::folder_contents;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;
namespace fs = std::filesystem;

namespace {

// Takes a copy and sorts it, so that comparisons do not depend on the order in which a folder
// lists its entries.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(OpenedFolder, AFolderThatIsALinkIsRefusedUnlessFollowingIsAsked) {
  TempDir dir;
  write_text(dir / "real/a.txt", "a");
  fs::create_directory_symlink(dir / "real", dir / "link");
  write_text(dir / "file", "not a folder");

  // By default a link as the last part of the path is refused even though it leads to a real
  // folder; LastLink::Followed lifts this.
  auto refused = OpenedFolder::open(dir / "link");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Io);
  EXPECT_EQ(refused.error().message(), "not a folder: " + (dir / "link").string());
  EXPECT_FALSE(OpenedFolder::open(dir / "file"));
  EXPECT_FALSE(OpenedFolder::open(dir / "missing"));

  auto followed = OpenedFolder::open(dir / "link", LastLink::Followed);
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->names(), std::vector<std::string>{"a.txt"});
}

TEST(OpenedFolder, RemovingALinkLeavesWhatItLeadsTo) {
  TempDir dir;
  const fs::path folder = dir / "folder";
  const fs::path outside = dir / "outside";
  write_text(outside / "kept.txt", "the player's");
  write_text(folder / "plain.txt", "ours");
  fs::create_symlink(outside / "kept.txt", folder / "to-file");
  fs::create_directory_symlink(outside, folder / "to-folder");
  fs::create_symlink(dir / "nowhere", folder / "dangling");
  fs::create_directories(folder / "inner");
  // Recorded before any removal, so the last check can show that nothing behind the links changed.
  const auto before = folder_contents(outside);

  auto opened = OpenedFolder::open(folder);
  ASSERT_TRUE(opened);
  EXPECT_EQ(sorted(opened->names()),
            (std::vector<std::string>{"dangling", "inner", "plain.txt", "to-file", "to-folder"}));
  const auto status = opened->entry_status("to-folder");
  ASSERT_TRUE(status);
  // The status describes the link itself, as lstat would, so a caller can tell it from a folder.
  EXPECT_TRUE(S_ISLNK(status->st_mode));
  for (const char* name : {"plain.txt", "to-file", "to-folder", "dangling"}) {
    EXPECT_TRUE(opened->remove(name)) << name;
  }
  // A folder, and a name that would walk on through a link, are refused.
  EXPECT_FALSE(opened->remove("inner"));
  fs::create_directory_symlink(outside, folder / "way");
  // None of these is a plain entry name. The first would pass through the link and delete the
  // player's file, and the dots mean the parent and the folder itself.
  for (const char* name : {"way/kept.txt", "..", ".", ""}) {
    auto removed = opened->remove(name);
    ASSERT_FALSE(removed) << name;
    EXPECT_EQ(removed.error().kind(), ErrorKind::Io);
  }
  EXPECT_FALSE(opened->entry_status("way/kept.txt"));
  EXPECT_EQ(sorted(opened->names()), (std::vector<std::string>{"inner", "way"}));
  EXPECT_EQ(folder_contents(outside), before);
}

TEST(OpenedFolder, WhatIsPutAtItsNameLaterIsNotReached) {
  TempDir dir;
  write_text(dir / "folder/ours.txt", "ours");
  write_text(dir / "outside/theirs.txt", "the player's");
  auto opened = OpenedFolder::open(dir / "folder");
  ASSERT_TRUE(opened);
  // The opened folder moves away and a link to another folder takes its old name. A handle that
  // kept only the path would now act on the player's files.
  fs::rename(dir / "folder", dir / "moved");
  fs::create_directory_symlink(dir / "outside", dir / "folder");

  EXPECT_EQ(opened->names(), std::vector<std::string>{"ours.txt"});
  // entry_path still leads to the file in the moved folder, not through the new link.
  EXPECT_EQ(read_text(opened->entry_path("ours.txt")), "ours");
  // This name exists only behind the link, so finding it would mean that the path had been walked
  // again.
  EXPECT_FALSE(opened->remove("theirs.txt"));
  EXPECT_TRUE(opened->remove("ours.txt"));
  EXPECT_FALSE(fs::exists(dir / "moved/ours.txt"));
  EXPECT_EQ(read_text(dir / "outside/theirs.txt"), "the player's");
}
