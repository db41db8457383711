/*
 * Keeps a game's activity on show by sending it again each cycle until the process is gone. The
 * loop reaches the process check, the pause and the environment through the hooks. Its only state
 * between cycles is the socket: empty means connect and shake hands first, and a failed exchange
 * empties it.
 */
#include "app/modes/presence_mode.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/presence/discord_ipc.h"
#include "core/config.h"
#include "core/instances/instance_store.h"

namespace vantorel {

namespace {

std::uint64_t unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives a negative count, which the cast would turn into a huge start
  // time; it becomes 0.
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

bool set_activity(int socket, std::uint32_t pid, const nlohmann::json& activity,
                  std::chrono::milliseconds limit) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return discord_exchange(socket, kDiscordCommand, set_activity_command(pid, activity, activity_nonce(now)),
                          limit);
}

// The limit holds for each connection attempt, not for the whole scan of folders and indexes 0 to
// 9.
launcher_core::UniqueFd connect_client(const EnvLookup& env, std::chrono::milliseconds limit) {
  for (const auto& folder : discord_socket_folders(env)) {
    if (auto socket = connect_discord_socket(folder, kDiscordSocketPrefix, 0, 9, limit)) return socket;
  }
  return {};
}

}  // namespace

PresenceHooks system_presence_hooks() {
  PresenceHooks hooks;
  hooks.game_running = launcher_core::is_game_running;
  hooks.wait = [] { std::this_thread::sleep_for(std::chrono::seconds(kPresenceIntervalSeconds)); };
  hooks.env = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  return hooks;
}

void run_presence(const PresenceCall& call, const PresenceConfig& config, const PresenceHooks& hooks) {
  // Built once before the loop, so the start time stays the same through every resend and
  // reconnect.
  const nlohmann::json activity =
      presence_activity(call.details, call.state, unix_seconds_now(), config.cloud_url);
  launcher_core::UniqueFd socket;
  while (hooks.game_running(call.pid)) {
    if (!socket) {
      socket = connect_client(hooks.env, hooks.time_limit);
      // The handshake has to succeed before any activity goes out; otherwise the new socket is
      // dropped and the next cycle starts over.
      if (socket && !discord_exchange(socket.get(), kDiscordHandshake,
                                      discord_handshake(config.discord_app_id), hooks.time_limit)) {
        socket.reset();
      }
    }
    if (socket && !set_activity(socket.get(), call.pid, activity, hooks.time_limit)) socket.reset();
    hooks.wait();
  }
}

int run_presence_mode(const Arguments& args) {
  if (auto call = presence_call(args)) {
    const auto& built_in = launcher_core::config();
    run_presence(*call, PresenceConfig{built_in.discord_app_id, built_in.cloud_url}, system_presence_hooks());
  }
  return EXIT_SUCCESS;
}

}  // namespace vantorel
