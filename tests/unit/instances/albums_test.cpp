/*
 * Checks how screenshot folders become albums: which file names count, how captures are sorted,
 * how live instances and kept albums join into one list, and how an id and a file name turn into a
 * path. The tests that touch the disk build their own data folder, with live screenshots under
 * instances/ID/minecraft/screenshots and kept ones under captures/ID. Modification times are set
 * by hand, because they are the capture times that the lists report and sort by.
 */
#include "core/instances/albums.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/instances/capture_paths.h"
#include "core/instances/instance_store.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::TempDir;
using vantorel_test::write_text;

namespace {

// Sets access and modification time to the same moment, so the sort order does not hang on when a
// test wrote its files. A failing ASSERT here returns from this helper alone; the calling test
// goes on.
void set_mtime(const std::filesystem::path& path, std::int64_t seconds, long nanos = 0) {
  const timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The time is set after the write, since writing would replace it with the current time.
void shot(const std::filesystem::path& path, std::int64_t taken) {
  write_text(path, "png bytes");
  set_mtime(path, taken);
}

}  // namespace

TEST(Albums, PngNamesInAnyLetterCase) {
  // The ending alone decides: a name that is nothing but ".png" passes, and so does one with a
  // non-ASCII letter in front.
  for (const char* name : {"a.png", "A.PNG", "shot.Png", ".png", "Ñ.pNg"})
    EXPECT_TRUE(is_png_name(name)) << name;
  // "apng" lacks the dot, and in "a.png.txt" the ending is no longer the last part.
  for (const char* name : {"png", "a.jpg", "a.png.txt", "apng", "a.pn", ""})
    EXPECT_FALSE(is_png_name(name)) << name;
}

TEST(Albums, CapturesAreNewestFirstThenByNameDescending) {
  TempDir dir;
  const auto folder = dir / "shots";
  shot(folder / "a.png", 100);
  shot(folder / "b.png", 300);
  shot(folder / "c.PNG", 300);
  shot(folder / "d.png", 200);
  // 200.999999999 seconds must be reported as 200, not rounded up to 201.
  set_mtime(folder / "d.png", 200, 999'999'999);  // fractions are cut off
  shot(folder / "notes.txt", 500);
  shot(folder / "old.jpg", 500);
  // The folder, the link and the file dated before 1970 have matching names and must still be
  // missing from the result.
  std::filesystem::create_directories(folder / "dir.png");
  std::filesystem::create_symlink(folder / "a.png", folder / "link.png");
  shot(folder / "before-epoch.png", -10);
  // b.png and c.PNG share second 300, so the name decides between them, in descending order: c
  // before b.
  EXPECT_EQ(list_captures(folder),
            (std::vector<Capture>{{"c.PNG", 300}, {"b.png", 300}, {"d.png", 200}, {"a.png", 100}}));
  // A folder that does not exist is an empty list, not an error.
  EXPECT_TRUE(list_captures(dir / "missing").empty());
}

TEST(Albums, InstancesFirstNewestFirstThenKeptAlbumsAndNoEmptyOnes) {
  TempDir dir;
  vantorel_test::save_sample_instance(dir.path(), "Older", "Older world", 10);
  vantorel_test::save_sample_instance(dir.path(), "Newer", "Newer world", 20);
  // This instance and the next have the highest creation values but no png, so they would lead the
  // list if empty albums were kept.
  vantorel_test::save_sample_instance(dir.path(), "Empty", "No shots", 30);
  vantorel_test::save_sample_instance(dir.path(), "OnlyJpg", "Only jpg", 40);
  shot(dir / "instances/Older/minecraft/screenshots/1.png", 1);
  shot(dir / "instances/Newer/minecraft/screenshots/2.png", 2);
  shot(dir / "instances/OnlyJpg/minecraft/screenshots/3.jpg", 3);
  // The unknown field "extra" must not stop the album from being read.
  write_text(dir / "captures/Gone/album.json", R"({"name": "Gone world", "extra": 1})");
  shot(dir / "captures/Gone/9.png", 9);
  // Not listed: no album.json, album.json without a name, no screenshots, a plain file.
  shot(dir / "captures/NoJson/5.png", 5);
  write_text(dir / "captures/NoName/album.json", R"({"title": "x"})");
  shot(dir / "captures/NoName/6.png", 6);
  write_text(dir / "captures/Emptied/album.json", R"({"name": "Emptied"})");
  write_text(dir / "captures/stray.txt", "");

  auto albums = list_albums(dir.path());
  ASSERT_TRUE(albums) << albums.error().debug();
  // Gone has the latest capture, 9, and still comes last: kept albums follow the instances
  // whatever their times. Its flag is true because no instance stands behind it.
  EXPECT_EQ(*albums, (std::vector<Album>{{"Newer", "Newer world", false, {{"2.png", 2}}},
                                         {"Older", "Older world", false, {{"1.png", 1}}},
                                         {"Gone", "Gone world", true, {{"9.png", 9}}}}));
  // One album is enough to pin the exact JSON text, key order included.
  albums->resize(1);
  EXPECT_EQ(
      albums_to_json(*albums).dump(),
      R"([{"id":"Newer","name":"Newer world","deleted":false,"captures":[{"file":"2.png","taken":2}]}])");
}

TEST(Albums, KeptAlbumReadingNamesItsFaults) {
  EXPECT_EQ(parse_kept_album(R"({"name": "A", "other": [1]})")->name, "A");
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {R"({"title": "A"})", "missing field `name`"},
           {R"({"name": "A", "name": "B"})", "duplicate field `name`"},
           {R"({"name": 3})", "invalid type: integer `3`, expected a string"}}) {
    auto read = parse_kept_album(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().kind(), ErrorKind::Data);
    // Compared as a prefix, so the error may add more text after the message.
    EXPECT_TRUE(read.error().text().starts_with(message)) << read.error().text();
  }
  EXPECT_EQ(kept_album_to_json(KeptAlbum{"Mundo"}).dump(), R"({"name":"Mundo"})");
}

TEST(Albums, AnAlbumIsTheInstancesScreenshotsElseAKeptAlbum) {
  TempDir dir;
  vantorel_test::save_sample_instance(dir.path(), "Both", "Both", 1);
  std::filesystem::create_directories(dir / "captures/Both");
  std::filesystem::create_directories(dir / "captures/Kept");
  EXPECT_EQ(*album_dir(dir.path(), "Both"),
            dir / "instances/Both/minecraft/screenshots");  // the instance wins
  EXPECT_EQ(*album_dir(dir.path(), "Kept"), dir / "captures/Kept");
  // An id found nowhere still gets its path under captures, so a result does not prove that the
  // folder exists.
  EXPECT_EQ(*album_dir(dir.path(), "Neither"), dir / "captures/Neither");
  EXPECT_EQ(album_dir(dir.path(), "..").error(), unsafe_segment_error(".."));
}

TEST(Albums, CapturePathsAcceptOnlyExistingPngFiles) {
  TempDir dir;
  vantorel_test::save_sample_instance(dir.path(), "World", "World", 1);
  const auto shots = dir / "instances/World/minecraft/screenshots";
  shot(shots / "a.png", 1);
  shot(shots / "shot.txt", 1);
  std::filesystem::create_directories(shots / "folder.png");
  std::filesystem::create_symlink(shots / "a.png", shots / "link.png");

  EXPECT_EQ(*capture_path(dir.path(), "World", "a.png"), shots / "a.png");
  // A link is no screenshot of the folder, wherever it leads.
  for (const char* missing : {"shot.txt", "folder.png", "none.png", "link.png"}) {
    EXPECT_EQ(capture_path(dir.path(), "World", missing).error(),
              LauncherError(ErrorKind::NotFound, missing));
  }
  // A slash in the file name or in the id gives its own error, which carries the refused part as
  // it was passed, instead of NotFound.
  EXPECT_EQ(capture_path(dir.path(), "World", "../a.png").error(), unsafe_segment_error("../a.png"));
  EXPECT_EQ(capture_path(dir.path(), "a/b", "a.png").error(), unsafe_segment_error("a/b"));
}
