#pragma once
// The game's command line for one instance: the Java program of its runtime,
// the classpath, the placeholders and every argument in launch order.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/accounts/game_session.h"
#include "core/error.h"
#include "core/instances/instance.h"
#include "core/launch/launch_arguments.h"
#include "core/minecraft/version.h"

namespace launcher_core::launch {

inline constexpr const char* kLauncherName = "Vantorel";
inline constexpr const char* kLauncherVersion = "0.1.6";

struct GameCommand {
  std::filesystem::path java;
  std::vector<std::string> args;
  std::filesystem::path game_dir;
};

// The instance's memory, else the settings' (only then is settings.json read).
Result<std::uint32_t> launch_memory_mb(const std::filesystem::path& data, const Instance& instance);

// Every applying library's artifact under libraries/, duplicates kept and
// nothing checked on disk, then the version folder's client.jar.
Result<std::vector<std::filesystem::path>> game_classpath(const std::filesystem::path& data,
                                                          const Instance& instance,
                                                          const minecraft::Version& version);

// The twenty names the version documents use.
Result<Placeholders> launch_placeholders(const std::filesystem::path& data, const Instance& instance,
                                         const minecraft::Version& version, const GameSession& session,
                                         const std::vector<std::filesystem::path>& classpath);

// The complete command: heap flags, fixed flags, default JVM arguments, the
// logging argument, the JVM arguments, the legacy library path and
// classpath, the main class, the legacy and then the modern game arguments.
Result<GameCommand> game_command(const std::filesystem::path& data, const Instance& instance,
                                 const minecraft::Version& version, const GameSession& session);

}  // namespace launcher_core::launch
