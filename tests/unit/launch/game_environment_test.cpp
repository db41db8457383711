/*
 * Checks which entries of a NAME=value list game_environment passes on to the game, in their old
 * order.
 */
#include "core/launch/game_environment.h"

#include <gtest/gtest.h>

using launcher_core::launch::game_environment;

// An empty APPDIR counts as running outside an AppImage, so GDK_BACKEND stays.
TEST(GameEnvironment, WithoutAppImageOnlyJavaOptionsGo) {
  const std::vector<std::string> environment = {
      "HOME=/root",           "GDK_BACKEND=x11", "_JAVA_OPTIONS=-Xmx1M", "JAVA_TOOL_OPTIONS=-Da",
      "JDK_JAVA_OPTIONS=-Db", "APPDIR=",         "PATH=/usr/bin"};
  EXPECT_EQ(game_environment(environment),
            (std::vector<std::string>{"HOME=/root", "GDK_BACKEND=x11", "APPDIR=", "PATH=/usr/bin"}));
}

// PATH goes whole though /usr/bin is in it, and GDK_BACKEND goes though its value names no image
// path. APPIMAGE_NOTE stays, because /tmp/.mount is only the beginning of the APPDIR value.
TEST(GameEnvironment, InsideAnAppImageEveryVariableNamingTheImageGoesWhole) {
  const std::vector<std::string> environment = {"APPDIR=/tmp/.mount_V",
                                                "PATH=/tmp/.mount_V/usr/bin:/usr/bin",
                                                "XDG_DATA_DIRS=/usr/share",
                                                "GDK_BACKEND=x11",
                                                "GSETTINGS_SCHEMA_DIR=/tmp/.mount_V/usr/share",
                                                "OWD=/home/user",
                                                "JAVA_TOOL_OPTIONS=-Da",
                                                "APPIMAGE_NOTE=/tmp/.mount"};
  EXPECT_EQ(
      game_environment(environment),
      (std::vector<std::string>{"XDG_DATA_DIRS=/usr/share", "OWD=/home/user", "APPIMAGE_NOTE=/tmp/.mount"}));
}
