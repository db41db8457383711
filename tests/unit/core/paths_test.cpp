/*
 * Checks how names and paths are vetted and how the data folder's layout is built from them.
 * safe_segment judges one name, safe_relative_path splits a text on slashes and judges each piece,
 * and the layout functions put an id into a fixed place below the data folder. A refusal is a
 * result with a message, not a changed name.
 */
#include "core/fs/paths.h"

#include <cstdlib>

#include <gtest/gtest.h>

using namespace launcher_core;

TEST(SafeSegment, RefusesWhatCouldLeaveOrBreakAFolder) {
  // Three dots are refused like one or two. The bytes C2 85 encode the control character U+0085,
  // while the no-break space C2 A0 is accepted in the next test.
  const std::string refused[] = {"", ".", "..", "...", "a/b", "a\\b", "c:d", "what?", "tab\there", "del\x7f",
                                 "next\xC2\x85line", "star*", "quote\"", "<lt", "gt>", "pi|pe"};
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    auto r = safe_segment(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), ErrorKind::Data);
    EXPECT_EQ(r.error().message(), "unsafe path segment: " + text);
  }
}

TEST(SafeSegment, AcceptsOrdinaryNames) {
  // Dots are fine next to other characters, as in a..b, and the accepted text comes back
  // unchanged.
  for (const std::string text : {".minecraft", "my world", "canción ñandú", "CON", "a..b", "\xC2\xA0nbsp"}) {
    SCOPED_TRACE(text);
    auto r = safe_segment(text);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, text);
  }
}

TEST(SafeRelativePath, JoinsCheckedPiecesAndNamesTheBadOne) {
  auto ok = safe_relative_path("config/mod/settings.toml");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, fs::path("config") / "mod" / "settings.toml");
  EXPECT_TRUE(ok->is_relative());

  struct Case {
    const char* text;
    const char* message;
  };
  // Leading, doubled and trailing slashes each yield an empty piece, so those messages end right
  // after the colon. In mods/../../x the first .. is the piece named.
  const Case bad[] = {
      {"/etc/passwd", "unsafe path segment: "},
      {"a//b", "unsafe path segment: "},
      {"a/b/", "unsafe path segment: "},
      {"mods/../../x", "unsafe path segment: .."},
      {"ok/na:me", "unsafe path segment: na:me"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    auto r = safe_relative_path(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(DataPaths, BuildTheLayoutThroughCheckedSegments) {
  const fs::path data = "/d";
  EXPECT_EQ(*game_dir(data, "inst"), "/d/instances/inst/minecraft");
  EXPECT_EQ(*screenshots_dir(data, "inst"), "/d/instances/inst/minecraft/screenshots");
  EXPECT_EQ(*theme_dir(data, "inst"), "/d/instances/inst/theme");
  EXPECT_EQ(*captures_dir(data, "old"), "/d/captures/old");
  EXPECT_EQ(*thumbnail_path(data, "a"), "/d/cache/thumbnails/a");
  EXPECT_EQ(*runtime_dir(data, "java-runtime-gamma"), "/d/runtimes/java-runtime-gamma");
  EXPECT_EQ(*version_dir(data, "1.21.4"), "/d/versions/1.21.4");
  // An id that would climb out of the instances folder gives an error, not a path.
  EXPECT_FALSE(game_dir(data, ".."));

}

TEST(MakeAbsolute, DropsDotsKeepsParentsAndRefusesEmpty) {
  // The .. stays because folding c/.. away is wrong when c is a link to a folder elsewhere.
  EXPECT_EQ(*make_absolute("/a/./b//c/../d"), "/a/b/c/../d");
  auto rel = make_absolute("x/./y");
  ASSERT_TRUE(rel);
  EXPECT_EQ(*rel, fs::current_path() / "x" / "y");
  auto empty = make_absolute("");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind(), ErrorKind::Io);
  EXPECT_EQ(empty.error().message(), "cannot make an empty path absolute");
}

TEST(DataHome, PrefersAnAbsoluteXdgFolder) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const char* old_home = std::getenv("HOME");
  // The values are copied because the setenv calls below may invalidate the pointers from getenv.
  const std::string saved_xdg = old_xdg ? old_xdg : "";
  const std::string saved_home = old_home ? old_home : "";

  setenv("HOME", "/home/u", 1);
  setenv("XDG_DATA_HOME", "/xdg", 1);
  EXPECT_EQ(*data_home(), "/xdg");
  setenv("XDG_DATA_HOME", "relative", 1);
  // A relative or empty XDG_DATA_HOME counts as unset, and the folder below HOME is used.
  EXPECT_EQ(*data_home(), "/home/u/.local/share");
  setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(*data_home(), "/home/u/.local/share");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_FALSE(data_home().has_value());

  // Both variables are unset at this point, so one that did not exist before needs no restoring.
  if (old_xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
}
