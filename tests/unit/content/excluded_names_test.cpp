/*
 * Checks is_excluded_name against names it must match whatever their ASCII case, and against near
 * misses.
 */
#include "core/content/excluded_names.h"

#include <gtest/gtest.h>

using namespace launcher_core;

TEST(ExcludedNames, MatchesTheListWithoutAsciiCase) {
  for (const char* name :
       {"screenshots", "logs", "crash-reports", ".fabric", ".mixin.out", ".cache", ".curseclient",
        "instance.json", "minecraftinstance.json", "manifest.json", "modlist.html", "profileImage",
        "launcher-errors.log", "LOGS", "ProfileImage", "Instance.JSON"}) {
    EXPECT_TRUE(is_excluded_name(name)) << name;
  }
  // The whole name has to match; the last one starts with a dotless i, which ASCII folding keeps
  // apart from i.
  for (const char* name : {"mods", "saves", "options.txt", "log", "logs2", " logs", "screenshots/", "",
                           "\xc4\xb1nstance.json"}) {
    EXPECT_FALSE(is_excluded_name(name)) << name;
  }
}
