/*
 * Checks the two ways screenshots leave their place: deleting a single capture, and removing an
 * instance while its screenshots move to a kept album under captures/. The moves run from the
 * newest screenshot to the oldest, and the instance goes only after they have succeeded, so a
 * failure on the way leaves it loadable. The later tests stop a deletion halfway and then call
 * restore_interrupted_deletions, as a start-up would, to see that the moved files return. The
 * folders on disk are the state that these calls share.
 */
#include "core/instances/capture_removal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/instances/albums.h"
#include "core/instances/instance_store.h"
#include "core/instances/interrupted_changes.h"
#include "core/instances/transient_folders.h"
#include "tests/support/fake_game_process.h"
#include "tests/support/killed_at_step.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;
namespace fs = std::filesystem;

namespace {

// gtest builds a new fixture object for each test, so dir_ starts fresh and nothing carries over
// from one test to the next.
class CaptureRemoval : public testing::Test {
 protected:
  Instance make_instance(const std::string& id, const std::string& name) {
    return vantorel_test::save_sample_instance(data(), id, name);
  }
  fs::path shots(const std::string& id) const {
    return dir_ / ("instances/" + id + "/minecraft/screenshots");
  }
  // Different bytes let a test tell after a move which file it is looking at. The time is set last
  // because the write would replace it.
  void shot(const fs::path& path, std::int64_t taken, const std::string& bytes = "png") {
    write_text(path, bytes);
    const timespec times[2] = {{taken, 0}, {taken, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  const fs::path& data() const { return dir_.path(); }

  TempDir dir_;
};

}  // namespace

TEST_F(CaptureRemoval, DeletingAScreenshotTakesItsThumbnailAndKeepsTheRest) {
  make_instance("World", "World");
  shot(shots("World") / "a.png", 1);
  shot(shots("World") / "b.png", 2);
  // The thumbnail's name is the whole capture name with .jpg added, so a.png belongs to a.png.jpg.
  write_text(dir_ / "cache/thumbnails/World/a.png.jpg", "jpeg");
  ASSERT_TRUE(remove_capture(data(), "World", "a.png"));
  EXPECT_FALSE(fs::exists(shots("World") / "a.png"));
  EXPECT_FALSE(fs::exists(dir_ / "cache/thumbnails/World/a.png.jpg"));
  // Without a thumbnail it works the same; the last one leaves the instance as it is.
  ASSERT_TRUE(remove_capture(data(), "World", "b.png"));
  EXPECT_TRUE(fs::is_directory(shots("World")));
  EXPECT_TRUE(load_instance(data(), "World"));
  // The folder is still there, but an instance without captures is not listed as an album.
  EXPECT_TRUE(list_albums(data())->empty());
}

TEST_F(CaptureRemoval, OnlyPngScreenshotsAndSafeNamesCanBeDeleted) {
  make_instance("World", "World");
  shot(shots("World") / "shot.txt", 1);
  // The text file does exist in the folder; it is reported as not found because it is no
  // screenshot, and it must survive the call.
  EXPECT_EQ(remove_capture(data(), "World", "shot.txt").error(),
            LauncherError(ErrorKind::NotFound, "shot.txt"));
  EXPECT_TRUE(fs::exists(shots("World") / "shot.txt"));
  EXPECT_EQ(remove_capture(data(), "World", "a/b.png").error(), unsafe_segment_error("a/b.png"));
  EXPECT_EQ(remove_capture(data(), "..", "b.png").error(), unsafe_segment_error(".."));
}

TEST_F(CaptureRemoval, DeletingTheLastScreenshotOfAKeptAlbumRemovesTheAlbum) {
  write_text(dir_ / "captures/Gone/album.json", R"({"name": "Gone"})");
  shot(dir_ / "captures/Gone/a.png", 1);
  shot(dir_ / "captures/Gone/b.png", 2);
  // Not a screenshot, so it does not keep the album alive: once the last png is deleted, the whole
  // folder goes, this file included.
  write_text(dir_ / "captures/Gone/notes.txt", "kept with the album");
  ASSERT_TRUE(remove_capture(data(), "Gone", "b.png"));
  // a.png is still there, so the album must stay after the first deletion.
  ASSERT_EQ(list_albums(data())->size(), 1u);
  ASSERT_TRUE(remove_capture(data(), "Gone", "a.png"));
  EXPECT_FALSE(fs::exists(dir_ / "captures/Gone"));
  EXPECT_TRUE(list_albums(data())->empty());
}

TEST_F(CaptureRemoval, RemovingAnInstanceKeepsItsScreenshotsAsAnAlbum) {
  make_instance("World", "My World");
  shot(shots("World") / "a.png", 1, "first");
  // The upper-case ending counts as a screenshot, so this file must move to the album, while c.jpg
  // goes with the instance.
  shot(shots("World") / "b.PNG", 2, "second");
  write_text(shots("World") / "c.jpg", "not a screenshot");
  write_text(dir_ / "instances/World/minecraft/saves/level.dat", "world");
  ASSERT_TRUE(keep_captures_and_remove(data(), "World"));
  // Neither the instance nor the name it left under is there any more.
  EXPECT_TRUE(fs::is_empty(dir_ / "instances"));
  // The album takes the instance's name, "My World", not its id. The exact text is pinned: two
  // spaces of indent and no line break at the end.
  EXPECT_EQ(read_text(dir_ / "captures/World/album.json"), "{\n  \"name\": \"My World\"\n}");
  EXPECT_EQ(read_text(dir_ / "captures/World/a.png"), "first");
  EXPECT_EQ(read_text(dir_ / "captures/World/b.PNG"), "second");
  EXPECT_FALSE(fs::exists(dir_ / "captures/World/c.jpg"));
  // The moves keep the modification times, so the captures have the same times and order as
  // before: b.PNG with 2, then a.png with 1.
  EXPECT_EQ(*list_albums(data()),
            (std::vector<Album>{{"World", "My World", true, {{"b.PNG", 2}, {"a.png", 1}}}}));
}

TEST_F(CaptureRemoval, AnInstanceWithoutScreenshotsLeavesNoAlbum) {
  make_instance("Plain", "Plain");
  // The folder exists but is empty, which must count the same as having no screenshots: no
  // album.json is written for it.
  fs::create_directories(shots("Plain"));
  ASSERT_TRUE(keep_captures_and_remove(data(), "Plain"));
  EXPECT_FALSE(fs::exists(dir_ / "instances/Plain"));
  EXPECT_FALSE(fs::exists(dir_ / "captures/Plain"));
  // The first call removed the instance, so a second one has nothing to find.
  EXPECT_EQ(keep_captures_and_remove(data(), "Plain").error(), LauncherError(ErrorKind::NotFound, "Plain"));
}

TEST_F(CaptureRemoval, AnInstanceWhoseGameRunsIsNotTouched) {
  Instance in = make_instance("World", "World");
  shot(shots("World") / "a.png", 1);
  vantorel_test::FakeGameProcess game;
  // The removal gets just the data folder and the id, so the process id has to be saved in the
  // record to be noticed.
  in.process = game.pid();
  ASSERT_TRUE(save_instance(data(), in));
  EXPECT_EQ(keep_captures_and_remove(data(), "World").error().kind(), ErrorKind::Running);
  EXPECT_TRUE(fs::exists(shots("World") / "a.png"));
  // Not even the parent folder was made: the running check comes before the first change on disk.
  EXPECT_FALSE(fs::exists(dir_ / "captures"));
  game.stop();
  // The record still holds the old process id. The removal works now because that process has
  // ended, not because the field was cleared.
  EXPECT_TRUE(keep_captures_and_remove(data(), "World"));
}

TEST_F(CaptureRemoval, AScreenshotThatCannotMoveKeepsTheInstance) {
  make_instance("World", "World");
  shot(shots("World") / "a.png", 1);
  shot(shots("World") / "b.png", 2);
  // A non-empty folder in the album where the older screenshot would go.
  write_text(dir_ / "captures/World/a.png/inside", "");
  auto removed = keep_captures_and_remove(data(), "World");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().kind(), ErrorKind::Io);
  // The newer one moved first and stays moved; the rest and the instance stay.
  EXPECT_TRUE(fs::exists(dir_ / "captures/World/b.png"));
  EXPECT_TRUE(fs::exists(shots("World") / "a.png"));
  EXPECT_TRUE(load_instance(data(), "World"));
}

TEST_F(CaptureRemoval, AnAlbumThatCannotBeWrittenKeepsEverything) {
  make_instance("World", "World");
  shot(shots("World") / "a.png", 1);
  // With a plain file of this name in the way, captures/World cannot be made, so the failure comes
  // before any screenshot has moved.
  write_text(dir_ / "captures", "a file where the albums folder belongs");
  auto removed = keep_captures_and_remove(data(), "World");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(fs::exists(shots("World") / "a.png"));
  EXPECT_TRUE(load_instance(data(), "World"));
}

// A deletion killed after any of its steps, then a start-up: either the
// instance is there whole with its screenshots and no kept album beside it,
// or it is gone and every screenshot is in its kept album. Never both.
TEST_F(CaptureRemoval, ADeletionKilledAtAnyStepIsWholeOrDoneAfterStartUp) {
  // Each round kills the deletion one step later than the round before. The loop ends with the
  // first round in which the deletion runs through.
  for (int step = 0;; ++step) {
    // Each round needs an untouched data folder, so it makes its own instead of using the
    // fixture's; the local data hides the method of that name.
    TempDir dir;
    const fs::path data = dir.path();
    vantorel_test::save_sample_instance(data, "World", "My World");
    const fs::path screenshots = dir / "instances/World/minecraft/screenshots";
    shot(screenshots / "a.png", 1, "first");
    shot(screenshots / "b.png", 2, "second");
    shot(screenshots / "c.png", 3, "third");
    // Holds a text for the failure message if the deletion was killed, and is empty if it ran to
    // its end. The deletion's own result is dropped, since a killed run has none to give.
    const auto stopped =
        vantorel_test::run_killed_at_step(step, [&] { (void)keep_captures_and_remove(data, "World"); });
    restore_interrupted_deletions(data);
    remove_transient_folders(data);

    // Picks which of the two allowed outcomes is checked below: true for the whole instance, false
    // for the finished deletion.
    const bool listed = load_instance(data, "World").has_value();
    const std::vector<Capture> all = {{"c.png", 3}, {"b.png", 2}, {"a.png", 1}};
    const auto albums = list_albums(data);
    ASSERT_TRUE(albums);
    // Both outcomes must show all three captures with their first times; just the deleted flag
    // differs. A screenshot lost or stamped anew on the way there or back would show here.
    EXPECT_EQ(*albums, (std::vector<Album>{{"World", "My World", !listed, all}}))
        << (stopped ? *stopped : "finished");
    const fs::path album = dir / "captures/World";
    EXPECT_EQ(fs::exists(album), !listed);
    if (!listed) {
      EXPECT_EQ(read_text(album / "b.png"), "second");
    }
    if (listed) {
      EXPECT_EQ(read_text(screenshots / "b.png"), "second");
    }
    EXPECT_EQ(list_instances(data).size(), listed ? 1u : 0u);
    if (!stopped) {
      // A deletion that was not killed must have removed the instance; otherwise the loop would
      // also pass with a call that does nothing.
      EXPECT_FALSE(listed);
      break;
    }
    // Keeps the loop from running forever: a deletion that is still being killed at step 16 fails
    // the test.
    ASSERT_LT(step, 16);
  }
}

TEST_F(CaptureRemoval, AStartUpPutsBackTheScreenshotsOfADeletionThatStopped) {
  make_instance("World", "World");
  shot(shots("World") / "a.png", 1);
  shot(shots("World") / "b.png", 2, "second");
  // A folder in the place of a.png, as in the test of the screenshot that cannot move: b.png has
  // moved and a.png has not when the deletion stops.
  write_text(dir_ / "captures/World/a.png/inside", "");
  ASSERT_FALSE(keep_captures_and_remove(data(), "World"));
  restore_interrupted_deletions(data());
  // The screenshot that had moved is back; what was not a screenshot stays.
  EXPECT_EQ(read_text(shots("World") / "b.png"), "second");
  EXPECT_FALSE(fs::exists(dir_ / "captures/World/b.png"));
  // Without this file captures/World no longer counts as a kept album, so the list below shows the
  // instance alone.
  EXPECT_FALSE(fs::exists(dir_ / "captures/World/album.json"));
  EXPECT_TRUE(fs::exists(dir_ / "captures/World/a.png/inside"));
  // b.png has been moved twice by now and still has its time, 2, which puts it first.
  EXPECT_EQ(*list_albums(data()),
            (std::vector<Album>{{"World", "World", false, {{"b.png", 2}, {"a.png", 1}}}}));
  // A kept album of an instance that is gone is no deletion cut short.
  make_instance("Other", "Other");
  shot(shots("Other") / "x.png", 5);
  // This deletion finishes, so captures/Other has no instance beside it. That is what tells it
  // from captures/World, whose instance was still there to take its screenshots back.
  ASSERT_TRUE(keep_captures_and_remove(data(), "Other"));
  restore_interrupted_deletions(data());
  EXPECT_TRUE(fs::exists(dir_ / "captures/Other/x.png"));
  EXPECT_TRUE(fs::exists(dir_ / "captures/Other/album.json"));
}
