// The start-up clean-ups never delete or move what a link leads to: a theme
// folder or a kept album that is a link is left as it is, and a link inside
// one goes as a link. An instance folder that is a link (moved to another
// disk) is still the instance's.

#include <gtest/gtest.h>

#include <functional>

#include "core/instances/albums.h"
#include "core/instances/instance_store.h"
#include "core/instances/interrupted_changes.h"
#include "core/theme/theme_images.h"
#include "tests/support/folder_contents.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::folder_contents;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;
namespace fs = std::filesystem;

namespace {

// The first call works on kept albums whose instance still exists, the second on the pictures in
// the theme folders. Both get nothing but the data folder, so what they should spare has to be on
// disk beforehand.
void start_up_clean_ups(const fs::path& data) {
  restore_interrupted_deletions(data);
  remove_unnamed_theme_pictures(data);
}

// A living instance "World" whose look names theme/kept.png.
void save_world(const fs::path& data) {
  // The picture has to be named in the saved record, because the clean-up spares the pictures that
  // a look names. The file itself is not made here; the cases that need it write it.
  Instance world = vantorel_test::save_sample_instance(data, "World", "World");
  world.theme.images.background = "kept.png";
  ASSERT_TRUE(save_instance(data, world));
}

// One way for a link to stand in the data folder. The text in where goes into the failure trace,
// and place runs after save_world, so the instance's folder is already there.
struct LinkPlace {
  const char* where;
  // Fills the outside folder and puts the link into the data folder.
  std::function<void(const fs::path& data, const fs::path& outside)> place;
};

const LinkPlace kLinkPlaces[] = {
    {"the theme folder is a link to a wallpaper folder",
     [](const fs::path& data, const fs::path& outside) {
       // No look names this file, so in a real theme folder it would be cleared away. Following
       // the link would delete it.
       write_text(outside / "wallpaper.jpg", "the player's wallpaper");
       write_text(outside / "kept.png", "a picture the look names");
       write_text(outside / "more/deep.png", "deeper");
       fs::create_directory_symlink(outside, data / "instances/World/theme");
     }},
    {"the kept album of a living instance is a link to a folder of screenshots",
     [](const fs::path& data, const fs::path& outside) {
       write_text(outside / "a.png", "first screenshot");
       write_text(outside / "b.png", "second screenshot");
       write_text(outside / "album.json", R"({"name": "Holidays"})");
       // Text cut off in the middle, like a write that stopped. It lies beside a whole album.json,
       // and neither may be touched through the link.
       write_text(outside / "album.json.tmp", R"({"name": "Holi)");
       fs::create_directories(data / "captures");
       // A kept album beside a living instance is what a deletion cut short leaves behind, so this
       // is the case in which screenshots are moved back. Here that would empty the outside
       // folder.
       fs::create_directory_symlink(outside, data / "captures/World");
     }},
    {"a picture in the theme folder is a link to a file",
     [](const fs::path& data, const fs::path& outside) {
       write_text(outside / "wallpaper.jpg", "the player's wallpaper");
       write_text(data / "instances/World/theme/kept.png", "named");
       // The link is named by no look and may be removed, but its target has to stay.
       fs::create_symlink(outside / "wallpaper.jpg", data / "instances/World/theme/old.jpg");
     }},
    {"an entry of the theme folder is a link to a folder",
     [](const fs::path& data, const fs::path& outside) {
       write_text(outside / "wallpaper.jpg", "the player's wallpaper");
       fs::create_directories(data / "instances/World/theme");
       // Removing this entry together with its contents would reach the wallpaper if the link were
       // followed.
       fs::create_directory_symlink(outside, data / "instances/World/theme/pictures");
     }},
    {"a screenshot in a kept album is a link to a file",
     [](const fs::path& data, const fs::path& outside) {
       write_text(outside / "c.png", "a screenshot kept elsewhere");
       write_text(data / "captures/World/album.json", R"({"name": "World"})");
       // The album is a real folder this time, so this plain file can go back to the instance,
       // while the link beside it must not drag its target along.
       write_text(data / "captures/World/b.png", "second screenshot");
       fs::create_symlink(outside / "c.png", data / "captures/World/c.png");
     }},
};

}  // namespace

TEST(CleanUpsThroughLinks, WhatALinkLeadsToIsByteForByteTheSameAfterAStart) {
  for (const LinkPlace& link : kLinkPlaces) {
    SCOPED_TRACE(link.where);
    TempDir dir;
    const fs::path data = dir / "data";
    // Lies beside the data folder, not in it, so nothing but the link leads from one to the other.
    const fs::path outside = dir / "outside";
    save_world(data);
    link.place(data, outside);
    const auto before = folder_contents(outside);
    // Two empty snapshots would be equal too and prove nothing, so each case must have put
    // something there.
    ASSERT_FALSE(before.empty());

    start_up_clean_ups(data);
    EXPECT_EQ(folder_contents(outside), before);
    // And again, as the next start would.
    start_up_clean_ups(data);
    EXPECT_EQ(folder_contents(outside), before);
  }
}

TEST(CleanUpsThroughLinks, AnInstanceFolderThatIsALinkStillGetsItsScreenshotsBack) {
  TempDir dir;
  const fs::path data = dir / "data";
  const fs::path moved = dir / "other disk/World";
  fs::create_directories(moved);
  fs::create_directories(data / "instances");
  // Made before save_world, so that the record is written through the link into the moved folder.
  fs::create_directory_symlink(moved, data / "instances/World");
  save_world(data);
  write_text(moved / "theme/kept.png", "named");
  write_text(moved / "theme/stray.png", "left by a change that stopped");
  write_text(data / "captures/World/a.png", "first screenshot");
  write_text(data / "captures/World/album.json", R"({"name": "World"})");

  start_up_clean_ups(data);
  EXPECT_EQ(read_text(moved / "minecraft/screenshots/a.png"), "first screenshot");
  // Once the screenshot is back with its instance, the album folder goes, album.json included.
  EXPECT_FALSE(fs::exists(data / "captures/World"));
  // stray.png is named by no look and is deleted even behind the linked instance folder; kept.png
  // is named and stays. The snapshot writes a plain file as "file:" and its content.
  EXPECT_EQ(folder_contents(moved / "theme"),
            (std::map<std::string, std::string>{{"kept.png", "file:named"}}));
  const auto albums = list_albums(data);
  ASSERT_TRUE(albums);
  ASSERT_EQ(albums->size(), 1u);
  EXPECT_EQ(albums->at(0).id, "World");
  EXPECT_FALSE(albums->at(0).deleted);
  ASSERT_EQ(albums->at(0).captures.size(), 1u);
  EXPECT_EQ(albums->at(0).captures[0].file, "a.png");
}
