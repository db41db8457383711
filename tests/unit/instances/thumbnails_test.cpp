/*
 * Follows a screenshot from an instance's screenshots folder to the JPEG stored for it under
 * cache/thumbnails. Bad names are refused first, a thumbnail already stored is returned as it is,
 * and otherwise the PNG is decoded and scaled to fit a box of 640 by 360. The fixture supplies the
 * World instance and both paths. Pictures of one or two plain colours let the tests compare pixels
 * even after lossy JPEG compression.
 */
#include "core/instances/thumbnails.h"

#include <gtest/gtest.h>

#include "core/images/picture.h"
#include "tests/support/memory_peak.h"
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

// GoogleTest builds a new fixture for each test, and with it a new temporary root. A thumbnail
// stored by one test therefore cannot answer the call of another.
class Thumbnails : public testing::Test {
 protected:
  void SetUp() override { vantorel_test::save_sample_instance(dir_.path(), "World", "World"); }
  fs::path shot(const std::string& file) const {
    return dir_ / ("instances/World/minecraft/screenshots/" + file);
  }
  // The extension is added to the whole file name, so a.png is stored as a.png.jpg.
  fs::path thumbnail(const std::string& file) const {
    return dir_ / ("cache/thumbnails/World/" + file + ".jpg");
  }
  std::vector<std::string> thumbnail_folder() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code, a folder that does not exist gives an empty range and no exception. An
    // empty result can thus mean that the folder was not made at all.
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
  // The side that reaches the box first sets the scale, and the other is rounded to the nearest
  // whole pixel. For 854x480 the width decides: 480 * 640 / 854 is 359.7, so 360. For 3000x10 the
  // height is 2.13, so 2, and for 10x3000 the width is 1.2, so 1.
  const Case cases[] = {
      {1920, 1080, {640, 360}}, {1000, 1000, {360, 360}}, {100, 50, {640, 320}},
      {3000, 10, {640, 2}},     {10, 3000, {1, 360}},     {854, 480, {640, 360}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(thumbnail_size(c.width, c.height), c.size) << c.width << "x" << c.height;
}

TEST_F(Thumbnails, AScreenshotBecomesAStoredRgbJpegOfTheFittedSize) {
  // The alpha of 128 is about half. Blending over black would bring red down from 200 to about
  // 100, far outside the tolerance of 8.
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
  // The upper-case extension is accepted and kept in the stored name. Both sides grow by 6.4, from
  // 100x50 to 640x320.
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
  // Must be read before the second call, since a thumbnail made anew would replace the bytes to
  // compare with. The lookup goes by name and does not notice that the screenshot has changed.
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
  // A file left by a failed attempt would be taken for a finished thumbnail on the next call.
  EXPECT_TRUE(thumbnail_folder().empty());
}

TEST_F(Thumbnails, BadNamesAreRefusedBeforeAnythingIsRead) {
  write_png(shot("a.png"), 10, 10);
  EXPECT_EQ(make_thumbnail(dir_.path(), "../World", "a.png").error(), unsafe_segment_error("../World"));
  EXPECT_EQ(make_thumbnail(dir_.path(), "..", "a.png").error(), unsafe_segment_error(".."));
  EXPECT_EQ(make_thumbnail(dir_.path(), "World", "missing.png").error(),
            LauncherError(ErrorKind::NotFound, "missing.png"));
  // This file exists, yet its extension gives the same NotFound as a missing screenshot.
  write_text(shot("a.txt"), "x");
  EXPECT_EQ(make_thumbnail(dir_.path(), "World", "a.txt").error(),
            LauncherError(ErrorKind::NotFound, "a.txt"));
  // The refusals come before the cache folder is created.
  EXPECT_FALSE(fs::exists(dir_ / "cache"));
}

TEST_F(Thumbnails, AThumbnailFolderThatCannotBeMadeIsIo) {
  write_png(shot("a.png"), 10, 10);
  // A plain file in the folder's place makes creating it fail whatever rights the tests run with,
  // which taking away permissions would not do for root.
  write_text(dir_ / "cache/thumbnails", "a file where the folder belongs");
  auto refused = make_thumbnail(dir_.path(), "World", "a.png");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Io);
}

namespace {

// The two colours differ by 180, 50 and 220 in red, green and blue. With a tolerance of 8,
// mirrored or mixed halves cannot pass.
constexpr vantorel_test::Rgba kLeft{200, 40, 10};
constexpr vantorel_test::Rgba kRight{20, 90, 230};

void expect_colour(const fs::path& path, int x, int y, vantorel_test::Rgba colour) {
  const auto pixel = vantorel_test::pixel_at(path, x, y);
  EXPECT_NEAR(pixel.r, colour.r, 8) << x << "," << y;
  EXPECT_NEAR(pixel.g, colour.g, 8) << x << "," << y;
  EXPECT_NEAR(pixel.b, colour.b, 8) << x << "," << y;
}

}  // namespace

TEST_F(Thumbnails, EachHalfOfTheScreenshotStaysInItsHalfOfTheThumbnail) {
  struct Case {
    int width, height;
    bool interlaced;
    ThumbnailSize size;
  };
  // An interlaced PNG stores the picture in seven passes, so its rows are not completed one after
  // another from the top. Scaling has to give the same layout for both kinds. For 99x33 the height
  // is 33 * 640 / 99, or 213.3, so 213.
  const Case cases[] = {
      {1920, 1080, false, {640, 360}}, {1920, 1080, true, {640, 360}},
      {1001, 1001, true, {360, 360}},  {99, 33, true, {640, 213}},  // enlarged
      {3000, 10, false, {640, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                 (c.interlaced ? " interlaced" : ""));
    // The two 1920 cases need different names. Under a shared one, the second call would return
    // the first case's stored thumbnail.
    const std::string file = std::to_string(c.width) + (c.interlaced ? "i" : "") + ".png";
    vantorel_test::write_png_halves(shot(file), c.width, c.height, kLeft, kRight, c.interlaced);
    auto made = make_thumbnail(dir_.path(), "World", file);
    ASSERT_TRUE(made) << made.error().debug();
    const auto info = inspect_picture(*made);
    EXPECT_EQ((ThumbnailSize{info.width, info.height}), c.size);
    EXPECT_EQ(info.channels, 3);
    // Samples an eighth of the width in from each edge, away from the seam where scaling and JPEG
    // mix the colours. At 640 wide these are x = 80 and x = 559.
    expect_colour(*made, c.size.width / 8, c.size.height / 2, kLeft);
    expect_colour(*made, c.size.width - 1 - c.size.width / 8, c.size.height / 2, kRight);
  }
}

// A picture that declares just under the pixel limit: decoded whole it would
// take 384 MiB; the thumbnail's decode keeps to the thumbnail's own size.
TEST_F(Thumbnails, AHugeScreenshotIsScaledWhileItIsDecoded) {
  const int width = 16384;
  const int height = 8191;
  // 16384 * 8191 is 134,201,344 pixels. If the size were refused, the memory measured below would
  // say nothing about decoding.
  ASSERT_TRUE(decodable_size({width, height}));
  vantorel_test::write_png_halves(shot("huge.png"), width, height, kLeft, kRight);
  // Keeps the file small next to the 64 MiB allowed below, so that reading it cannot account for
  // the growth by itself.
  ASSERT_LT(fs::file_size(shot("huge.png")), 4u << 20);
  // Writing the huge picture may already have raised the peak. Without the reset, growth during
  // the thumbnail call could stay hidden beneath it.
  vantorel_test::reset_resident_peak();
  const std::uint64_t before = vantorel_test::resident_peak_kib();
  auto made = make_thumbnail(dir_.path(), "World", "huge.png");
  const std::uint64_t grown = vantorel_test::resident_peak_kib() - before;
  ASSERT_TRUE(made) << made.error().debug();
  EXPECT_LT(grown, 64u * 1024u) << "KiB more at the peak";
  const auto info = inspect_picture(*made);
  // The height is 8191 * 640 / 16384, or 319.96, which rounds to 320.
  EXPECT_EQ((ThumbnailSize{info.width, info.height}), (ThumbnailSize{640, 320}));
  expect_colour(*made, 80, 160, kLeft);
  expect_colour(*made, 560, 160, kRight);
}
