#pragma once
// The environment the game starts with. Inside an AppImage the program's own
// libraries and settings are reachable through variables that point into the
// image; the game must not load them. Java option variables would override
// the launch's own flags.

#include <string>
#include <string_view>
#include <vector>

namespace launcher_core::launch {

// The given "NAME=value" entries without the Java option variables and,
// when APPDIR is set and not empty, without every variable whose value
// contains APPDIR's value (APPDIR itself included) and without GDK_BACKEND.
std::vector<std::string> game_environment(const std::vector<std::string>& environment);

}  // namespace launcher_core::launch
