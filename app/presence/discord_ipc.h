#pragma once
// The local IPC of the Discord desktop client: a UNIX stream socket that
// carries frames of an opcode, a length and a JSON body. Every call blocks,
// but never longer than its time limit: a client that accepts and then stays
// silent must not hold the caller past the game's end. Every failure is just
// false or none, for the caller to try again later.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/platform/unique_fd.h"

namespace vantorel {

enum DiscordOpcode : std::uint32_t {
  kDiscordHandshake = 0,
  kDiscordCommand = 1,
  // A reply with this opcode means the client refused or closed the exchange.
  kDiscordClose = 2,
};

inline constexpr std::string_view kDiscordSocketPrefix = "discord-ipc";

// The longest one connection attempt, or one whole exchange, may take; a live
// client answers within milliseconds.
inline constexpr std::chrono::milliseconds kDiscordTimeLimit{5000};

// Opcode and body length, both unsigned 32-bit little-endian, then the body.
std::string discord_frame(std::uint32_t opcode, std::string_view body);

// The first of folder/<prefix>-<index> for index first..last that accepts a
// connection (close-on-exec) within the limit; none when no index does.
launcher_core::UniqueFd connect_discord_socket(const std::filesystem::path& folder,
                                               std::string_view prefix = kDiscordSocketPrefix, int first = 0,
                                               int last = 9,
                                               std::chrono::milliseconds limit = kDiscordTimeLimit);

// One request frame out (compact JSON) and one reply frame in. The reply's
// body is read and dropped; a reply with kDiscordClose is a failure. A peer
// that has gone is an ordinary failure, never a signal, and so is an exchange
// not done within the limit (the stream is then out of step: close it).
bool discord_exchange(int socket, std::uint32_t opcode, const nlohmann::json& value,
                      std::chrono::milliseconds limit = kDiscordTimeLimit);

}  // namespace vantorel
