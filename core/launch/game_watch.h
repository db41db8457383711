#pragma once
// Watching a started game until it shows its window: the game writes "LWJGL"
// into a fresh logs/latest.log when its window library starts. A game that
// never says so counts as started after a while; one that exits first is
// reported with the end of its standard error.

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/platform/process_spawn.h"

namespace launcher_core::launch {

struct WatchTimes {
  std::chrono::milliseconds poll{250};
  std::chrono::milliseconds fallback{45'000};  // started once more than this has passed
  std::chrono::milliseconds outer{120'000};    // started at a look this late, whatever else
};

inline constexpr std::size_t kTailLines = 12;
// The tail is bounded in bytes too, so one endless line cannot become an
// endless error text.
inline constexpr std::size_t kTailBytes = 16 * 1024;

// Why the watch took the game as started.
enum class WindowSign : std::uint8_t { LogMark, Fallback, OuterBound };

// GameClosed when the child ends first ("{exit status}\n{tail}"), Io when the
// exit cannot be asked, Cancelled when the token stops (the game keeps running).
Result<WindowSign> wait_for_game_window(const std::filesystem::path& data, std::string_view instance_id,
                                        SpawnedChild& child, std::stop_token stop = {},
                                        const WatchTimes& times = {});

// The last twelve lines, joined with "\n"; a "\r" before a line's end
// dropped; of a longer text only its last kTailBytes, cut between characters.
std::string log_tail(std::string_view text);

// log_tail of a log file, read from its end only: at most kTailBytes of it
// are read. Empty when the file cannot be read or what is read is not UTF-8.
std::string log_file_tail(const std::filesystem::path& log);

// "exit status: 1", or "signal: 9 (SIGKILL)" with " (core dumped)" when a core was written.
std::string exit_status_text(const ChildExit& exit);

}  // namespace launcher_core::launch
