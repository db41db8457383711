#pragma once
// The command line of the program, without the program name. Options are
// whole arguments compared byte for byte; everything else is ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

using Arguments = std::vector<std::string>;

// The game process the presence mode follows and the two texts it shows.
struct PresenceCall {
  std::uint32_t pid = 0;
  std::string details;
  std::string state;
};

// True when the first argument is exactly "--presence".
bool is_presence_mode(const Arguments& args);

// The call of a presence command line: exactly four values after the flag and
// a readable process id; none otherwise (the process then ends at once).
std::optional<PresenceCall> presence_call(const Arguments& args);

// An unsigned 32-bit decimal number with at most one leading "+".
std::optional<std::uint32_t> parse_process_id(std::string_view text);

// The argument after the first "--data", whatever it is; none when there is
// no "--data" or it is the last argument.
std::optional<std::string> data_argument(const Arguments& args);

// True when any argument is exactly the flag.
bool has_flag(const Arguments& args, std::string_view flag);

}  // namespace vantorel
