/*
 * Checks how shared objects are taken out of the native jars of a version and laid flat in one
 * folder. The fixture builds small jars in a temporary libraries folder, describes them in a
 * Version and runs extract_natives with or without repair. Most of the cases turn on what is
 * already in the folder: a plain run trusts a file of the right length, while a repair writes it
 * again.
 */
#include "core/install/natives.h"

#include <gtest/gtest.h>

#include "core/fs/files.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/loaders/zip_builder.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

TEST(NativeFileName, OnlySafeSharedObjectsAreUnpackedFlat) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"linux/x64/liblwjgl.so", "liblwjgl.so"},
      {"libglfw.SO", "libglfw.SO"},
      {"a.So", "a.So"},
      {"a.sO", "a.sO"},
      {"META-INF/MANIFEST.MF", std::nullopt},
      {"libfoo.so.1", std::nullopt},
      {"../../evil.so", std::nullopt},
      {"x/../../evil.so", std::nullopt},
      {"/abs.so", std::nullopt},
      {"linux/", std::nullopt},
      {"dir.so/", std::nullopt},
      {"so", std::nullopt},
      {"a\\b.so", std::nullopt},
  };
  // A result means unpack under this bare name, and nullopt means skip the entry. The ending is
  // matched in any letter case and must be the last part, so libglfw.SO passes and libfoo.so.1
  // does not. A name that climbs with .., starts at the root, holds a backslash or ends in a slash
  // is skipped even when it contains .so.
  for (const auto& [name, expected] : cases) EXPECT_EQ(install::native_file_name(name), expected) << name;
}

class ExtractNativesTest : public ::testing::Test {
 protected:
  // Writes the jar to disk and returns the library entry that points at it, linked through the
  // classifier natives-linux. The artifact carries no size and an empty digest.
  minecraft::Library natives_library(const std::string& name, const std::string& path,
                                     const std::string& jar) {
    minecraft::Library library;
    library.name = name;
    library.natives["linux"] = "natives-linux";
    library.downloads.classifiers["natives-linux"] = minecraft::Artifact{path, "", std::nullopt, ""};
    write_text(data / "libraries" / path, jar);
    return library;
  }
  Status extract(bool repair) { return install::extract_natives(data, version, natives, repair); }

  TempDir dir;
  fs::path data = dir / "data";
  fs::path natives = data / "versions/v/natives";
  minecraft::Version version;
};

TEST_F(ExtractNativesTest, RepairWritesAgainWhatAPlainRunKeeps) {
  version.libraries = {natives_library("g:a:1", "g/a.jar", zip_bytes({{"linux/liba.so", "aaaa"}}))};
  ASSERT_TRUE(extract(false));
  EXPECT_EQ(read_text(natives / "liba.so"), "aaaa");

  // Four bytes again, like the packed entry, so a plain run cannot tell the difference by length
  // and leaves bbbb alone. Only the repair run brings aaaa back.
  write_text(natives / "liba.so", "bbbb");
  ASSERT_TRUE(extract(false));
  EXPECT_EQ(read_text(natives / "liba.so"), "bbbb") << "right length, kept";
  ASSERT_TRUE(extract(true));
  EXPECT_EQ(read_text(natives / "liba.so"), "aaaa");

  write_text(natives / "liba.so", "b");
  ASSERT_TRUE(extract(false));
  EXPECT_EQ(read_text(natives / "liba.so"), "aaaa") << "other length, written";
}

TEST_F(ExtractNativesTest, TheLaterJarDecidesAFileNameBothHold) {
  // Both entries flatten to libz.so although the second lies in a folder of its jar. Library order
  // in the version therefore decides the content, and the different texts show which jar won.
  version.libraries = {natives_library("g:a:1", "g/a.jar", zip_bytes({{"libz.so", "first"}})),
                       natives_library("g:b:1", "g/b.jar", zip_bytes({{"x/libz.so", "second!"}}))};
  ASSERT_TRUE(extract(false));
  EXPECT_EQ(read_text(natives / "libz.so"), "second!");
}

TEST_F(ExtractNativesTest, ALibraryExcludedByItsRulesIsNotUnpacked) {
  auto library = natives_library("g:a:1", "g/a.jar", zip_bytes({{"liba.so", "aaaa"}}));
  // The only rule allows osx, so on Linux nothing allows the library and its jar is passed over.
  // The natives folder is still created, even though it stays empty.
  library.rules = {minecraft::Rule{minecraft::RuleAction::Allow, minecraft::Os{"osx", {}, {}, {}}, {}}};
  version.libraries = {library};
  ASSERT_TRUE(extract(false));
  EXPECT_TRUE(fs::is_directory(natives));
  EXPECT_FALSE(fs::exists(natives / "liba.so"));
}

TEST_F(ExtractNativesTest, ALinkInTheNativesFolderIsReplacedNotFollowed) {
  version.libraries = {natives_library("g:a:1", "g/a.jar", zip_bytes({{"liba.so", "aaaa"}}))};
  fs::create_directories(natives);
  write_text(dir / "outside.so", "keep me");
  // Writing through this link would change a file outside the natives folder. The extraction has
  // to put a regular file in the link's place and leave the target as it was.
  fs::create_symlink(dir / "outside.so", natives / "liba.so");
  ASSERT_TRUE(extract(true));
  EXPECT_EQ(read_text(dir / "outside.so"), "keep me");
  EXPECT_FALSE(fs::is_symlink(natives / "liba.so"));
  EXPECT_EQ(read_text(natives / "liba.so"), "aaaa");
}

TEST_F(ExtractNativesTest, ADamagedEntryNeverTakesTheFileName) {
  const std::string content(4096, 'n');
  write_zip(dir / "damaged.jar", {{"libgood.so", "good"}, {"libbad.so", content, true}});
  // Changes the stored bytes after the zip was written, so the entry's recorded checksum no longer
  // fits them. The entry before it, libgood.so, stays intact and is still unpacked.
  damage_stored_content(dir / "damaged.jar", content);
  version.libraries = {natives_library("g:a:1", "g/a.jar", read_text(dir / "damaged.jar"))};
  // The plain run after the repair matters: it would accept a leftover libbad.so of the right
  // length and report success, so it must fail just as the first run did.
  for (const bool repair : {false, true, false}) {
    const auto extracted = extract(repair);
    ASSERT_FALSE(extracted) << repair;
    EXPECT_EQ(extracted.error(), LauncherError::io_message("Invalid checksum")) << repair;
    // Had the damaged bytes been written in place, a run without repair would keep them as sound.
    EXPECT_FALSE(fs::exists(natives / "libbad.so")) << repair;
    EXPECT_EQ(read_text(natives / "libgood.so"), "good");
  }
  // Only libgood.so is left after three failed runs, so no temporary file of the damaged entry
  // remains in the folder either.
  EXPECT_EQ(std::distance(fs::directory_iterator(natives), fs::directory_iterator()), 1);
}

TEST_F(ExtractNativesTest, MissingOrBrokenJarsFailWithTheirKinds) {
  version.libraries = {natives_library("g:a:1", "g/a.jar", "not a zip archive")};
  auto broken = extract(false);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), ErrorKind::Data);

  fs::remove(data / "libraries/g/a.jar");
  auto missing = extract(false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);

  // No file exists at this path, so opening it would give Io like the case before. Getting Data
  // shows that the path is refused for its .. part before the jar is looked for.
  version.libraries[0].downloads.classifiers["natives-linux"].path = "g/../a.jar";
  auto unsafe = extract(false);
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error().kind(), ErrorKind::Data);
}

}  // namespace
