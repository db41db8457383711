/*
 * Checks how a display name is normalised and then turned into a folder name that nothing else has
 * taken. The first tests pass plain strings to normalize_instance_name. The later ones give
 * instance_folder_name a temporary root, because its answer depends on what stands under instances
 * and captures there, and they create those entries themselves before asking.
 */
#include "core/instances/instance_names.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::TempDir;
using vantorel_test::write_text;

namespace {

// Counts copies of the piece, not bytes, so repeat("é", 49) gives 49 letters. A count of zero or
// less gives an empty string.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace

TEST(InstanceNames, WhiteSpaceRunsBecomeOneSpace) {
  struct Case {
    std::string given;
    std::string name;
  };
  const Case cases[] = {
      {"  My   World  ", "My World"}, {"a\tb", "a b"},
      {"a\r\n\u00a0\u3000b", "a b"},  // line breaks, no-break and ideographic spaces
      {"\u2003x\u2029", "x"},         {"Ñandú", "Ñandú"},
  };
  for (const auto& c : cases) {
    auto name = normalize_instance_name(c.given);
    ASSERT_TRUE(name) << c.given;
    EXPECT_EQ(*name, c.name);
  }
}

TEST(InstanceNames, EmptyLongOrControlNamesAreRefused) {
  // The blank entries have nothing left once their white space is dropped. 49 letters are one more
  // than the longest accepted name.
  const std::string refused[] = {
      "", "   ", "\t\n", repeat("a", 49), repeat("é", 49), "bell\u0007here", "del\u007f", "c1\u0085x\u0090",
  };
  for (const auto& text : refused) {
    auto name = normalize_instance_name(text);
    ASSERT_FALSE(name) << text;
    EXPECT_EQ(name.error().kind(), ErrorKind::InvalidName);
    EXPECT_EQ(name.error().message(), "invalid name");
  }
  // Characters, not bytes: 48 two-byte letters are 96 bytes and pass.
  EXPECT_TRUE(normalize_instance_name(repeat("é", 48)));
  EXPECT_TRUE(normalize_instance_name(repeat("a", 24) + "    " + repeat("b", 23)));  // 48 once joined
}

TEST(InstanceNames, FolderNamesAreCleanedTrimmedAndPrefixed) {
  TempDir dir;
  struct Case {
    std::string name;
    std::string folder;
  };
  // Each forbidden character becomes one underscore, dots and spaces at the end go, and a reserved
  // device name gets an underscore in front. "lpt9 . ." thus loses its tail and becomes _lpt9.
  // Only the part before the first dot is matched, in any letter case, so Aux.Pack is prefixed but
  // com10 and console are not.
  const Case cases[] = {
      {"My: World?", "My_ World_"},
      {"Rock'n'Roll!", "Rock_n_Roll_"},
      {"Server...", "Server"},
      {"con", "_con"},
      {"Aux.Pack", "_Aux.Pack"},
      {"COM1", "_COM1"},
      {"com10", "com10"},
      {"console", "console"},
      {"...", "_"},
      {"nul.txt", "_nul.txt"},
      {"NUL", "_NUL"},
      {"nul_", "nul_"},
      {"null", "null"},
      {"lpt9 . .", "_lpt9"},
      {"a<b>c|d\"e*f\\g/h", "a_b_c_d_e_f_g_h"},
      {"Mundo ñ", "Mundo ñ"},
      {"..hidden", "..hidden"},  // dots at the start stay
  };
  for (const auto& c : cases) {
    auto folder = instance_folder_name(dir.path(), c.name);
    ASSERT_TRUE(folder) << c.name;
    EXPECT_EQ(*folder, c.folder) << c.name;
  }
}

TEST(InstanceNames, TakenNamesGetTheFirstFreeNumber) {
  TempDir dir;
  std::filesystem::create_directories(dir / "instances/Survival");
  EXPECT_EQ(*instance_folder_name(dir.path(), "Survival"), "Survival (1)");
  // A kept album takes its name as much as an instance does, and a file counts too.
  write_text(dir / "captures/Survival (1)/album.json", R"({"name": "Survival"})");
  // Survival is taken in instances and Survival (1) in captures, so 2 is the first number free in
  // both.
  EXPECT_EQ(*instance_folder_name(dir.path(), "Survival"), "Survival (2)");
  write_text(dir / "instances/Survival (2)", "");
  EXPECT_EQ(*instance_folder_name(dir.path(), "Survival"), "Survival (3)");
  // Only a kept album under that name.
  std::filesystem::create_directories(dir / "captures/Creative");
  EXPECT_EQ(*instance_folder_name(dir.path(), "Creative"), "Creative (1)");
  // Letter case makes another name on this file system.
  EXPECT_EQ(*instance_folder_name(dir.path(), "survival"), "survival");
}

TEST(InstanceNames, ADanglingLinkTakesItsName) {
  TempDir dir;
  std::filesystem::create_directories(dir / "instances");
  std::filesystem::create_directories(dir / "captures");
  // The target does not exist, so a check that follows links would call both names free. Reaching
  // (2) needs a look at the links themselves.
  std::filesystem::create_symlink(dir / "nowhere", dir / "instances/Survival");
  std::filesystem::create_symlink(dir / "nowhere", dir / "captures/Survival (1)");
  EXPECT_EQ(*instance_folder_name(dir.path(), "Survival"), "Survival (2)");
}
