/*
 * Checks that theme_image_file turns a data folder, an instance name and an image name into a path
 * and a content type, or into an error.
 */
#include "core/theme/theme_image_file.h"

#include <gtest/gtest.h>

using namespace launcher_core;

TEST(ThemeImageFile, TheTypeComesFromTheExactLowerCaseExtension) {
  const std::filesystem::path data = "/data";
  struct Case {
    const char* name;
    const char* type;
  };
  for (const Case& c : {Case{"a.png", "image/png"}, Case{"b.jpg", "image/jpeg"}, Case{"c.webp", "image/webp"},
                        Case{"d.gif", "image/gif"}, Case{"e.tar.png", "image/png"},
                        Case{"png", "image/png"}}) {  // without a dot the whole name is the extension
    auto file = theme_image_file(data, "World", c.name);
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->path, data / "instances/World/theme" / c.name);
    EXPECT_EQ(file->content_type, c.type);
  }
  // Only the part after the last dot counts, so a.png.txt is refused, and a.jpeg fails although
  // jpg is known.
  for (const char* name : {"a.PNG", "a.jpeg", "gifs", "a.", "a.bmp", "a.png.txt"}) {
    EXPECT_EQ(theme_image_file(data, "World", name).error(), LauncherError(ErrorKind::NotFound, name)) << name;
  }
}

TEST(ThemeImageFile, BothNamesMustBeSafeSegments) {
  // The extension is a good one here, so the refusal comes from the name itself.
  EXPECT_EQ(theme_image_file("/data", "World", "../x.png").error(), unsafe_segment_error("../x.png"));
  EXPECT_EQ(theme_image_file("/data", "..", "x.png").error(), unsafe_segment_error(".."));
}
