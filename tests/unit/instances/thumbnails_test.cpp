#include "core/instances/thumbnails.h"

#include <gtest/gtest.h>

#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pictures.h"

using namespace launcher_core;
using vantorel_test::inspect_picture;
using vantorel_test::TempDir;
using vantorel_test::write_png;
using vantorel_test::write_text;
namespace fs = std::filesystem;

namespace {

class Thumbnails : public testing::Test {
 protected:
  void SetUp() override { vantorel_test::save_sample_instance(dir_.path(), "World", "World"); }
  fs::path shot(const std::string& file) const { return dir_ / ("instances/World/minecraft/screenshots/" + file); }
  fs::path thumbnail(const std::string& file) const { return dir_ / ("cache/thumbnails/World/" + file + ".jpg"); }
  std::vector<std::string> thumbnail_folder() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_ / "cache/thumbnails/World", ec)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempDir dir_;
};

}  // namespace

TEST(ThumbnailSize, FitsTheBoxKeepingTheAspectRatio) {
  struct Case {
    int width, height;
    ThumbnailSize size;
  };
  const Case cases[] = {
      {1920, 1080, {640, 360}}, {1000, 1000, {360, 360}}, {100, 50, {640, 320}},
      {3000, 10, {640, 2}},     {10, 3000, {1, 360}},     {854, 480, {640, 360}},
  };
  for (const auto& c : cases) EXPECT_EQ(thumbnail_size(c.width, c.height), c.size) << c.width << "x" << c.height;
}

TEST_F(Thumbnails, AScreenshotBecomesAStoredRgbJpegOfTheFittedSize) {
  write_png(shot("a.png"), 1920, 1080, /*alpha=*/true, {200, 40, 10, 128});
  auto made = make_thumbnail(dir_.path(), "World", "a.png");
  ASSERT_TRUE(made) << made.error().debug();
  EXPECT_EQ(*made, thumbnail("a.png"));
  const auto info = inspect_picture(*made);
  EXPECT_EQ(info.format, "jpeg");
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 360);
  EXPECT_EQ(info.channels, 3);
  // The colour survives; the alpha is dropped, not blended.
  EXPECT_NEAR(info.centre.r, 200, 8);
  EXPECT_NEAR(info.centre.g, 40, 8);
  EXPECT_NEAR(info.centre.b, 10, 8);
  EXPECT_EQ(thumbnail_folder(), std::vector<std::string>{"a.png.jpg"});  // no temporary file left
}

TEST_F(Thumbnails, SmallPicturesAreEnlargedToTheBox) {
  write_png(shot("small.PNG"), 100, 50);
  auto made = make_thumbnail(dir_.path(), "World", "small.PNG");
  ASSERT_TRUE(made) << made.error().debug();
  EXPECT_EQ(made->filename(), "small.PNG.jpg");
  EXPECT_EQ(inspect_picture(*made).width, 640);
  EXPECT_EQ(inspect_picture(*made).height, 320);
}

TEST_F(Thumbnails, AStoredThumbnailIsUsedWithoutReadingTheScreenshot) {
  write_png(shot("a.png"), 320, 180);
  ASSERT_TRUE(make_thumbnail(dir_.path(), "World", "a.png"));
  const std::string first = vantorel_test::read_text(thumbnail("a.png"));
  // Another picture (not even a valid one) under the same name keeps the old thumbnail.
  write_text(shot("a.png"), "no longer a picture");
  auto again = make_thumbnail(dir_.path(), "World", "a.png");
  ASSERT_TRUE(again) << again.error().debug();
  EXPECT_EQ(vantorel_test::read_text(*again), first);
}

TEST_F(Thumbnails, APngNamedFileThatHoldsNoPngIsDataAndStoresNothing) {
  write_text(shot("text.png"), "plain text");
  auto refused = make_thumbnail(dir_.path(), "World", "text.png");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Data);
  EXPECT_FALSE(refused.error().text().empty());
  // A JPEG named .png is not PNG either: the format comes from the name.
  write_text(shot("photo.png"), vantorel_test::picture_bytes(40, 30, "jpeg"));
  refused = make_thumbnail(dir_.path(), "World", "photo.png");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Data);
  EXPECT_TRUE(thumbnail_folder().empty());
}

TEST_F(Thumbnails, BadNamesAreRefusedBeforeAnythingIsRead) {
  write_png(shot("a.png"), 10, 10);
  EXPECT_EQ(make_thumbnail(dir_.path(), "../World", "a.png").error(), unsafe_segment_error("../World"));
  EXPECT_EQ(make_thumbnail(dir_.path(), "..", "a.png").error(), unsafe_segment_error(".."));
  EXPECT_EQ(make_thumbnail(dir_.path(), "World", "missing.png").error(),
            LauncherError(ErrorKind::NotFound, "missing.png"));
  write_text(shot("a.txt"), "x");
  EXPECT_EQ(make_thumbnail(dir_.path(), "World", "a.txt").error(), LauncherError(ErrorKind::NotFound, "a.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "cache"));
}

TEST_F(Thumbnails, AThumbnailFolderThatCannotBeMadeIsIo) {
  write_png(shot("a.png"), 10, 10);
  write_text(dir_ / "cache/thumbnails", "a file where the folder belongs");
  auto refused = make_thumbnail(dir_.path(), "World", "a.png");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Io);
}
