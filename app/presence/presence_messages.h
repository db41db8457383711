#pragma once
// What the presence mode says to the Discord client, and where it looks for
// the client. Every object is written with its keys in byte order.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// {"assets": {"large_image": cloud_url + "/discord.png", "large_text": "Vantorel"},
//  "details", "state", "timestamps": {"start"}}.
nlohmann::json presence_activity(std::string_view details, std::string_view state,
                                 std::uint64_t start_seconds, std::string_view cloud_url);
// {"client_id", "v": 1}.
nlohmann::json discord_handshake(std::string_view app_id);
// {"args": {"activity", "pid"}, "cmd": "SET_ACTIVITY", "nonce"}.
nlohmann::json set_activity_command(std::uint32_t pid, const nlohmann::json& activity,
                                    std::string_view nonce);
// "SystemTime { tv_sec: S, tv_nsec: N }": unique per command, since the clock moves on.
std::string activity_nonce(const timespec& now);

// Reads one environment variable; none when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
// The base ($XDG_RUNTIME_DIR if set, else $TMPDIR if set, else /tmp), its
// "app/com.discordapp.Discord" and its "snap.discord", in that order.
std::vector<std::filesystem::path> discord_socket_folders(const EnvLookup& env);

}  // namespace vantorel
