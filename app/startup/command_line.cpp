/*
 * Reads the argument list by position for the presence mode, where presence_call rests on
 * is_presence_mode and parse_process_id, and by a search of the whole list for the other options.
 */
#include "app/startup/command_line.h"

#include <algorithm>
#include <charconv>

namespace vantorel {

bool is_presence_mode(const Arguments& args) {
  return !args.empty() && args.front() == "--presence";
}

std::optional<PresenceCall> presence_call(const Arguments& args) {
  if (!is_presence_mode(args) || args.size() != 5) return std::nullopt;
  const auto pid = parse_process_id(args[1]);
  if (!pid) return std::nullopt;
  return PresenceCall{*pid, args[2], args[3]};
}

std::optional<std::uint32_t> parse_process_id(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digit check above has already turned away signs, spaces and empty text, so what fails here
  // is a number too large: 4294967295 is read, 4294967296 gives none.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> data_argument(const Arguments& args) {
  const auto it = std::find(args.begin(), args.end(), "--data");
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

bool has_flag(const Arguments& args, std::string_view flag) {
  return std::find(args.begin(), args.end(), flag) != args.end();
}

}  // namespace vantorel
