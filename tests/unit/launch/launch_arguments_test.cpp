/*
 * Checks how the launch turns the argument lists of a version document into plain strings. An
 * argument's rules first decide whether its values are used at all, then placeholders in the
 * surviving texts are filled from a name table. Documents with a single argument string take
 * another path, which cuts the string at spaces. A last filter drops JVM flags that size the heap
 * from the machine's memory.
 */
#include "core/launch/launch_arguments.h"

#include <gtest/gtest.h>

#include "core/json/json_value.h"
#include "core/minecraft/version.h"

using namespace launcher_core;
using launch::Placeholders;

namespace {

// The value of "loop" is itself a placeholder, which shows whether replaced text is scanned again.
const Placeholders kPlaceholders = {{"name", "Steve"}, {"dir", "/data/game"}, {"loop", "${name}"}};

// Builds an argument through the real JSON reader, so the cases cover both forms a document can
// use: a bare string, or an object with rules and a value.
minecraft::Argument argument(std::string_view json_text) {
  auto value = json::parse(json_text);
  EXPECT_TRUE(value) << value.error().message();
  auto argument = minecraft::read_argument(*value);
  EXPECT_TRUE(argument) << argument.error().message();
  return *argument;
}

struct Substitution {
  const char* text;
  const char* expected;
};

}  // namespace

TEST(SubstitutePlaceholders, ReplacesKnownNamesInOnePass) {
  // Unknown, empty and unclosed names stay as written, and names are case sensitive. "${loop}"
  // gives "${name}" and stops there, since inserted text is not expanded again. In "${a${name}}"
  // the inner placeholder is not filled either: the unknown outer one is copied through without a
  // new search inside it.
  const Substitution cases[] = {
      {"${name}", "Steve"},
      {"--user=${name}!", "--user=Steve!"},
      {"${name}${dir}", "Steve/data/game"},
      {"$${name}", "$Steve"},
      {"${unknown}", "${unknown}"},
      {"a ${unknown} b ${name}", "a ${unknown} b Steve"},
      {"tail ${name", "tail ${name"},
      {"${name} then ${dir", "Steve then ${dir"},
      {"${}", "${}"},
      {"${loop}", "${name}"},
      {"${a${name}}", "${a${name}}"},
      {"no placeholders", "no placeholders"},
      {"", ""},
      {"${NAME}", "${NAME}"},
  };

  for (const auto& c : cases) {
    EXPECT_EQ(launch::substitute_placeholders(c.text, kPlaceholders), c.expected) << c.text;
  }
}

TEST(ArgumentValues, FollowRulesWithNoFeatures) {
  const std::vector<std::string> none;
  EXPECT_EQ(launch::argument_values(argument(R"("--plain")"), none), std::vector<std::string>{"--plain"});
  EXPECT_TRUE(
      launch::argument_values(
          argument(R"({"rules":[{"action":"allow","features":{"is_demo_user":true}}],"value":"--demo"})"),
          none)
          .empty());
  // A rule that asks for a feature to be false matches when that feature is not in the list.
  EXPECT_EQ(
      launch::argument_values(
          argument(
              R"({"rules":[{"action":"allow","features":{"has_custom_resolution":false}}],"value":"x"})"),
          none),
      std::vector<std::string>{"x"});
  // The "linux" rule must match and the "osx" one below must not, so these expectations hold on a
  // Linux machine only. An array value yields one string per element.
  EXPECT_EQ(
      launch::argument_values(
          argument(R"({"rules":[{"action":"allow","os":{"name":"linux"}}],"value":["-a","-b"]})"), none),
      (std::vector<std::string>{"-a", "-b"}));
  EXPECT_TRUE(launch::argument_values(
                  argument(R"({"rules":[{"action":"allow","os":{"name":"osx"}}],"value":"-mac"})"), none)
                  .empty());
  // The same demo rule as above now lets its value through, because the feature is listed.
  const std::vector<std::string> demo{"is_demo_user"};
  EXPECT_EQ(
      launch::argument_values(
          argument(R"({"rules":[{"action":"allow","features":{"is_demo_user":true}}],"value":"--demo"})"),
          demo),
      std::vector<std::string>{"--demo"});
}

TEST(CollectArguments, KeepsOrderAndSubstitutesEveryText) {
  const std::vector<minecraft::Argument> list = {
      argument(R"("--username")"), argument(R"("${name}")"),
      argument(R"({"rules":[{"action":"allow"}],"value":["--dir","${dir}"]})"),
      argument(
          R"({"rules":[{"action":"allow","features":{"is_quick_play_singleplayer":true}}],"value":"--q"})")};
  // The quick play entry is missing here because the feature list is empty. The array value keeps
  // its place and adds two strings.
  const std::vector<std::string> expected = {"--username", "Steve", "--dir", "/data/game"};
  EXPECT_EQ(launch::collect_arguments(list, {}, kPlaceholders), expected);
  std::vector<std::string> target = {"first"};
  // Extending appends after what the target already holds, where collecting starts from an empty
  // list.
  launch::extend_arguments(target, list, {}, kPlaceholders);
  EXPECT_EQ(target, (std::vector<std::string>{"first", "--username", "Steve", "--dir", "/data/game"}));
}

// A text with n spaces gives n + 1 pieces, empty ones included: "a  b" has two spaces and gives
// "a", "" and "b". An empty text therefore still gives one empty piece, and a tab does not split.
TEST(SplitLegacyArguments, SplitsAtEverySingleSpace) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"--username ${name} --gameDir ${dir}", {"--username", "Steve", "--gameDir", "/data/game"}},
      {"a  b", {"a", "", "b"}},
      {" a", {"", "a"}},
      {"a ", {"a", ""}},
      {"", {""}},
      {"a\tb c", {"a\tb", "c"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> target;
    launch::split_legacy_arguments(target, c.text, kPlaceholders);
    EXPECT_EQ(target, c.pieces) << '"' << c.text << '"';
  }
}

TEST(DropHeapFlags, LeavesOutOnlyMachineSizedHeaps) {
  // The flag names are matched with their exact case and anywhere in the text, so
  // "x-MaxRAMPercentage-y" goes while the lower-case spellings stay. A fixed size such as -Xss1M
  // is no match.
  const std::vector<std::string> texts = {"-XX:MaxRAMPercentage=50",  "-Xss1M",
                                          "-XX:ErgoHeapSizeLimit=1g", "-Dmaxrampercentage=1",
                                          "x-MaxRAMPercentage-y",     "-XX:ergoheapsizelimit"};
  std::vector<std::string> target = {"kept"};
  launch::drop_heap_flags(target, texts);
  EXPECT_EQ(target,
            (std::vector<std::string>{"kept", "-Xss1M", "-Dmaxrampercentage=1", "-XX:ergoheapsizelimit"}));
}
