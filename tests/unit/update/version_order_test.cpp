/*
 * Pins down how two version strings compare and which number lists they are read as. Numbers
 * decide first; a dash and the remaining text matter when the numbers are equal.
 */
#include "core/update/version_order.h"

#include <gtest/gtest.h>

using namespace launcher_core;

namespace {

struct Newer {
  const char* newer;
  const char* older;
};

}  // namespace

TEST(VersionOrder, EachPairIsOrderedNewerFirst) {
  const Newer cases[] = {
      {"0.1.7", "0.1.6"},      {"0.1.10", "0.1.9"},           {"0.2", "0.1.6"},
      {"0.1.6.1", "0.1.6"},    {"0.1.6.0", "0.1.6"},          {"0.1.6", "0.1.6-beta"},
      {"0.1.7-beta", "0.1.6"}, {"0.1.6+2", "0.1.6"},          {"0.1.6", "0.1.6+build-2"},
      {"rel0.1.7", "0.1.6"},   {"0.1.6", "rel1.0"},           {"0.1.6-b", "0.1.6-a"},
      {"1.2.0", "1.2"},        {"18446744073709551615", "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_versions(c.newer, c.older), std::strong_ordering::greater)
        << c.newer << " > " << c.older;
    // The reverse comparison guards against an order that answers "greater" both ways.
    EXPECT_EQ(compare_versions(c.older, c.newer), std::strong_ordering::less) << c.older << " < " << c.newer;
  }
  EXPECT_EQ(compare_versions("0.1.6", "0.1.6"), std::strong_ordering::equal);
  EXPECT_EQ(compare_versions("", ""), std::strong_ordering::equal);
}

TEST(VersionOrder, PartsThatAreNoNumbersCountAsZero) {
  using List = std::vector<std::uint64_t>;
  EXPECT_EQ(version_numbers("1.x.0"), (List{1, 0, 0}));
  EXPECT_EQ(version_numbers("1..2"), (List{1, 0, 2}));
  EXPECT_EQ(version_numbers("3."), (List{3, 0}));
  EXPECT_EQ(version_numbers(""), (List{0}));
  // A sign makes the part "+1" no number, so it counts as zero.
  EXPECT_EQ(version_numbers("+1.2"), (List{0, 2}));
  EXPECT_EQ(version_numbers("18446744073709551616.1"), (List{0, 1}));  // beyond 64 bits
  EXPECT_EQ(version_numbers(" 1"), (List{0}));

  const ParsedVersion parsed = parse_version("2.0.1+meta-x");
  // The numbers end at the "+", while the text keeps the whole string.
  EXPECT_EQ(parsed.numbers, (List{2, 0, 1}));
  EXPECT_TRUE(parsed.has_dash);  // a dash after "+" counts as well
  EXPECT_EQ(parsed.text, "2.0.1+meta-x");
  EXPECT_EQ(parse_version("-1").numbers, (List{0}));
}
