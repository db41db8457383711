/*
 * Pins how the argument list is read: the presence mode with its four values, the process id and
 * the data folder. Matches are exact in case and spelling, and the --option=value form is not
 * accepted.
 */
#include "app/startup/command_line.h"

#include <gtest/gtest.h>

using namespace vantorel;

TEST(CommandLine, PresenceOnlyAsTheFirstArgumentWithFourValues) {
  EXPECT_TRUE(is_presence_mode({"--presence"}));
  EXPECT_FALSE(is_presence_mode({"--data", "x", "--presence"}));
  EXPECT_FALSE(is_presence_mode({"--Presence"}));
  EXPECT_FALSE(is_presence_mode({"--presence=1"}));
  // Three values are too few and five too many.
  EXPECT_FALSE(presence_call({"--presence", "42", "d", "s"}));
  EXPECT_FALSE(presence_call({"--presence", "42", "d", "s", "l", "x"}));
  const auto call = presence_call({"--presence", "+42", "details", "state", "label"});
  ASSERT_TRUE(call);
  EXPECT_EQ(call->pid, 42u);
  EXPECT_EQ(call->details, "details");
  EXPECT_EQ(call->state, "state");
}

TEST(CommandLine, ProcessIdIsAnUnsigned32BitDecimal) {
  EXPECT_EQ(parse_process_id("4294967295"), 4294967295u);
  EXPECT_EQ(parse_process_id("+0"), 0u);
  EXPECT_EQ(parse_process_id("007"), 7u);
  // 4294967296 is 2^32, one above the largest value accepted. Blanks, a second sign and a hex
  // prefix are refused too.
  for (const char* bad : {"", "+", "-1", "4294967296", " 1", "1 ", "1a", "++1", "0x10"}) {
    EXPECT_FALSE(parse_process_id(bad)) << bad;
  }
}

TEST(CommandLine, DataFolderIsTheArgumentAfterTheFirstDataOption) {
  EXPECT_EQ(data_argument({"--data", "a", "--data", "b"}), "a");
  // The next argument is taken whatever it looks like, even another option.
  EXPECT_EQ(data_argument({"x", "--data", "--erase"}), "--erase");
  EXPECT_EQ(data_argument({"--data", ""}), "");
  EXPECT_FALSE(data_argument({"--data"}));
  EXPECT_FALSE(data_argument({}));
  EXPECT_FALSE(data_argument({"--data=a"}));
  EXPECT_TRUE(has_flag({"--data", "x", "--erase"}, "--erase"));
  EXPECT_FALSE(has_flag({"--erased"}, "--erase"));
}
