/*
 * Builds the JSON bodies for the Discord client and lists the folders to search for its socket.
 * Time and environment come in as arguments, so the results depend on the input alone.
 */
#include "app/presence/presence_messages.h"

#include <fmt/format.h>

namespace vantorel {

nlohmann::json presence_activity(std::string_view details, std::string_view state,
                                 std::uint64_t start_seconds, std::string_view cloud_url) {
  nlohmann::json activity = nlohmann::json::object();
  activity["details"] = details;
  activity["state"] = state;
  // The double braces make an object from one key and value: {"start": 5} for 5.
  activity["timestamps"] = {{"start", start_seconds}};
  activity["assets"] = {{"large_image", std::string(cloud_url) + "/discord.png"}, {"large_text", "Vantorel"}};
  return activity;
}

nlohmann::json discord_handshake(std::string_view app_id) {
  return {{"client_id", app_id}, {"v", 1}};
}

nlohmann::json set_activity_command(std::uint32_t pid, const nlohmann::json& activity,
                                    std::string_view nonce) {
  return {{"args", {{"activity", activity}, {"pid", pid}}}, {"cmd", "SET_ACTIVITY"}, {"nonce", nonce}};
}

std::string activity_nonce(const timespec& now) {
  // Doubled braces print as single ones: 5 s and 7 ns give "SystemTime { tv_sec: 5, tv_nsec: 7 }".
  return fmt::format("SystemTime {{ tv_sec: {}, tv_nsec: {} }}", now.tv_sec, now.tv_nsec);
}

std::vector<std::filesystem::path> discord_socket_folders(const EnvLookup& env) {
  std::filesystem::path base = "/tmp";
  // The first variable that is set wins; "/tmp" stays only when both are missing.
  if (auto runtime = env("XDG_RUNTIME_DIR")) {
    base = *runtime;
  } else if (auto temp = env("TMPDIR")) {
    base = *temp;
  }
  return {base, base / "app/com.discordapp.Discord", base / "snap.discord"};
}

}  // namespace vantorel
