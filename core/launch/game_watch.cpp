#include "core/launch/game_watch.h"

#include <string.h>
#include <sys/stat.h>

#include <deque>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/launch/launch_game.h"
#include "core/sync/stop_wait.h"
#include "core/text/utf8.h"

namespace launcher_core::launch {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The end of what the game wrote to its standard error.
std::string error_log_tail(const fs::path& game) {
  auto text = read_file(game / kErrorLogName);
  if (!text || !is_utf8(*text)) return {};
  return log_tail(*text);
}

// Whether logs/latest.log was written during this watch and carries the mark.
bool log_shows_window(const fs::path& game, Clock::duration elapsed) {
  const fs::path log = game / "logs" / "latest.log";
  struct stat info {};
  if (::stat(log.c_str(), &info) != 0) return false;
  const auto modified =
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
  const auto age =
      std::max(std::chrono::system_clock::now() - modified, std::chrono::system_clock::duration{});
  if (age > elapsed) return false;
  auto text = read_file(log);
  if (!text) return false;
  return utf8_lossy(*text).find("LWJGL") != std::string::npos;
}

}  // namespace

std::string log_tail(std::string_view text) {
  std::deque<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (lines.size() > kTailLines) lines.pop_front();
    at = end + 1;
  }
  if (lines.size() > kTailLines) lines.pop_front();
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out.append(lines[i]);
  }
  return out;
}

std::string exit_status_text(const ChildExit& exit) {
  if (exit.exited) return "exit status: " + std::to_string(exit.code);
  std::string text = "signal: " + std::to_string(exit.code);
  if (const char* abbreviation = ::sigabbrev_np(exit.code)) text += std::string(" (SIG") + abbreviation + ")";
  if (exit.core_dumped) text += " (core dumped)";
  return text;
}

Result<WindowSign> wait_for_game_window(const fs::path& data, std::string_view instance_id,
                                        SpawnedChild& child, std::stop_token stop, const WatchTimes& times) {
  const auto start = Clock::now();
  while (true) {
    if (Clock::now() - start >= times.outer) return WindowSign::OuterBound;
    LC_TRY_ASSIGN(const auto exit, child.try_wait());
    LC_TRY_ASSIGN(const fs::path game, game_dir(data, instance_id));
    if (exit) return fail(ErrorKind::GameClosed, exit_status_text(*exit) + "\n" + error_log_tail(game));
    if (log_shows_window(game, Clock::now() - start)) return WindowSign::LogMark;
    if (Clock::now() - start > times.fallback) return WindowSign::Fallback;
    if (!sleep_for(times.poll, stop)) return fail(ErrorKind::Cancelled);
  }
}

}  // namespace launcher_core::launch
