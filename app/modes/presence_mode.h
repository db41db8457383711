#pragma once
// The presence mode: a window-less process of the program that shows a
// running game as the user's activity on the Discord desktop client until
// the game ends. It reads no data folder, writes nothing and reports nothing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "app/presence/discord_ipc.h"
#include "app/presence/presence_messages.h"
#include "app/startup/command_line.h"

namespace vantorel {

// Seconds between two cycles.
inline constexpr int kPresenceIntervalSeconds = 15;

struct PresenceConfig {
  std::string discord_app_id;
  std::string cloud_url;
};

// What the mode takes from the system; tests give their own.
struct PresenceHooks {
  std::function<bool(std::uint32_t pid)> game_running;
  // The pause at the end of every cycle.
  std::function<void()> wait;
  EnvLookup env;
  // For each connection attempt and each exchange with the client.
  std::chrono::milliseconds time_limit = kDiscordTimeLimit;
};
// is_game_running, a sleep of kPresenceIntervalSeconds, getenv.
PresenceHooks system_presence_hooks();

// Cycles until the game is gone: (re)connects and introduces itself when it
// has no connection, sends the activity, and waits. Any failure closes the
// connection for the next cycle to open again.
void run_presence(const PresenceCall& call, const PresenceConfig& config, const PresenceHooks& hooks);

// The process entry of "--presence": runs the mode when the command line is
// a valid presence call, with the built-in configuration. Always 0.
int run_presence_mode(const Arguments& args);

}  // namespace vantorel
