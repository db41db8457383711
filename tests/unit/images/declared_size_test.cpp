// Every path that decodes or checks a picture refuses one whose header
// declares a huge size before the decoder allocates it.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "core/closet/skin_picture.h"
#include "core/content/icon_image.h"
#include "core/images/picture.h"
#include "core/instances/thumbnails.h"
#include "core/theme/theme_images.h"
#include "tests/support/memory_peak.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pictures.h"

using namespace launcher_core;
using vantorel_test::png_declaring;
using vantorel_test::TempDir;
using vantorel_test::vm_peak_kib;
using vantorel_test::write_text;

namespace {

// Each case hands one path the same tiny file and compares the outcome with that path's own form
// of refusal. The peak is read anew around each case because it never falls: a rise caused by one
// path would otherwise hide or be blamed on the next.
TEST(DeclaredPictureSize, AHugeDeclaredSizeIsRefusedByEveryPathBeforeDecoding) {
  // 20000 x 20000 RGBA would be 1.6 GB: an allocation the system grants, so a
  // path that decoded first would show in the peak.
  const std::string bomb = png_declaring(20000, 20000);
  // So few bytes cannot hold 400 million pixels, even compressed, so a large rise in the peak can
  // only come from the size in the header.
  ASSERT_LT(bomb.size(), 100u);
  // The header has to be readable, or the paths could refuse the bytes as no picture at all and
  // the size check would go untested.
  ASSERT_EQ(declared_picture_size(bomb), (PictureSize{20000, 20000}));
  TempDir dir;
  vantorel_test::save_sample_instance(dir.path(), "World", "World");
  write_text(dir / "instances/World/minecraft/screenshots/bomb.png", bomb);
  write_text(dir / "bomb.png", bomb);

  // The lambdas capture the picture and the folder by reference, so both must outlive the table.
  struct Case {
    const char* path;
    std::function<bool()> refused;
  };
  const Case cases[] = {
      {"skin check", [&] { return !is_skin_png(bomb); }},
      {"skin upload", [&] { return decode_skin(png_data_url(bomb)) == fail(ErrorKind::InvalidSkin); }},
      {"picked skin decode", [&] { return !launcher_core::decode_picture(bomb); }},
      {"content icon", [&] { return icon_data_url_from_bytes(bomb) == std::nullopt; }},
      {"thumbnail",
       [&] {
         return make_thumbnail(dir.path(), "World", "bomb.png") ==
                fail(ErrorKind::Data, "the picture is too large to decode (20000 x 20000 pixels)");
       }},
      {"theme picture",
       [&] {
         return set_theme_image(dir.path(), "World", ImageSlot::Background, dir / "bomb.png") ==
                fail(ErrorKind::ImageTooLarge);
       }},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = vm_peak_kib();
    EXPECT_TRUE(c.refused()) << c.path;
    // The bound is 256 MiB, while 20000 x 20000 x 4 bytes is about 1526 MiB, so ordinary
    // allocations fit under it and the pixels do not.
    EXPECT_LT(vm_peak_kib() - before, 256u * 1024u) << c.path << " allocated the picture";
  }
  // A refusal leaves nothing behind: no theme folder and no cached thumbnail.
  EXPECT_FALSE(std::filesystem::exists(dir / "instances/World/theme"));
  EXPECT_FALSE(std::filesystem::exists(dir / "cache/thumbnails/World/bomb.png.jpg"));
}

TEST(DeclaredPictureSize, TheLimitIsThePixelCount) {
  // 2^27 pixels is the bound; one row more is past it.
  EXPECT_TRUE(decodable_size({8192, 16384}));
  // 8192 x 16384 is 2^13 x 2^14 = 2^27, and the extra row adds 8192 pixels.
  EXPECT_FALSE(decodable_size({8192, 16385}));
  EXPECT_TRUE(decodable_size({1, 1}));
  // This product is 2^32, which wraps to 0 in 32 bits and would then pass as tiny.
  EXPECT_FALSE(decodable_size({65536, 65536}));
  EXPECT_EQ(declared_picture_size(vantorel_test::picture_bytes(7, 3, "jpeg")), (PictureSize{7, 3}));
  EXPECT_EQ(declared_picture_size("not a picture").error().kind(), ErrorKind::Data);
}

}  // namespace
