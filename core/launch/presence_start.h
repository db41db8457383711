#pragma once
// Showing a running game on the Discord desktop client: a second process of
// this program in its presence mode, which lives as long as the game does.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/instances/instance.h"
#include "core/settings.h"

namespace launcher_core::launch {

// "--presence", the pid, details, state and label. A private joined instance
// hides its name; texts are Spanish unless the language is set to another.
std::vector<std::string> presence_arguments(const Settings& settings, const Instance& instance,
                                            std::uint32_t pid);

// Starts the program with the presence arguments, detached, with this
// process's environment, folder and streams. Never fails: presence is a
// nicety that never stops a game; the answer only says whether it started.
bool start_presence(const std::filesystem::path& program, const Settings& settings, const Instance& instance,
                    std::uint32_t pid);
// The same with this program's own executable; nothing starts when it cannot be found.
bool start_presence(const Settings& settings, const Instance& instance, std::uint32_t pid);

}  // namespace launcher_core::launch
