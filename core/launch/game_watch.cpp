/*
 * Polls a started game until there is a sign that it runs, and prepares the error text when it
 * ends early. Each round checks the outer time limit, then the child's exit, then the log, then
 * the fallback time, and sleeps before the next one. On an early exit, the exit status is joined
 * with the tail of the error log. The tail is limited twice, by lines and by bytes, with cuts
 * moved to the start of a character.
 */
#include "core/launch/game_watch.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>

#include "core/fs/paths.h"
#include "core/launch/launch_game.h"
#include "core/launch/log_mark_scan.h"
#include "core/platform/unique_fd.h"
#include "core/sync/stop_wait.h"
#include "core/text/utf8.h"

namespace launcher_core::launch {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Drops the bytes in front of the first character that starts inside the
// text (a cut can fall inside a character of up to four bytes).
std::string_view from_character_start(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx, and a character has at most three of them, so the
  // loop stops there even on malformed text.
  std::size_t skip = 0;
  while (skip < 3 && skip < text.size() && (static_cast<unsigned char>(text[skip]) & 0xC0) == 0x80) ++skip;
  return text.substr(skip);
}

// Whether logs/latest.log was written during this watch and carries the mark.
// A file older than the watch is left unread, so a mark from an earlier run
// never counts.
bool log_shows_window(const fs::path& log, LogMarkScan& scan, Clock::duration elapsed) {
  struct stat info {};
  if (::stat(log.c_str(), &info) != 0) return false;
  const auto modified =
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
  // A modification time in the future counts as age zero. With the watch running for 5 seconds, a
  // file changed 3 seconds ago is read and one changed 60 seconds ago is not.
  const auto age =
      std::max(std::chrono::system_clock::now() - modified, std::chrono::system_clock::duration{});
  if (age > elapsed) return false;
  return scan.look();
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
    // Dropping from the front inside the loop keeps the deque small however long the text is.
    if (lines.size() > kTailLines) lines.pop_front();
    at = end + 1;
  }
  // A last line without a newline leaves the loop before the check above, so the limit is applied
  // once more.
  if (lines.size() > kTailLines) lines.pop_front();
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out.append(lines[i]);
  }
  if (out.size() > kTailBytes) {
    out = std::string(from_character_start(std::string_view(out).substr(out.size() - kTailBytes)));
  }
  return out;
}

std::string log_file_tail(const fs::path& log) {
  UniqueFd file(::open(log.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return {};
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return {};
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // A file of 20000 bytes is read from offset 3616, the last 16384 bytes; a smaller one from its
  // start.
  const std::uint64_t start = size > kTailBytes ? size - kTailBytes : 0;
  std::string window(static_cast<std::size_t>(size - start), '\0');
  std::size_t got = 0;
  while (got < window.size()) {
    const ssize_t n =
        ::pread(file.get(), window.data() + got, window.size() - got, static_cast<off_t>(start + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    // The file can shrink after its size was taken; the resize below then removes the unfilled
    // zero bytes.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  window.resize(got);
  // Only a window that starts inside the file can begin in the middle of a character, so a whole
  // file is left as it is.
  const std::string_view text = start > 0 ? from_character_start(window) : std::string_view(window);
  if (!is_utf8(text)) return {};
  return log_tail(text);
}

std::string exit_status_text(const ChildExit& exit) {
  if (exit.exited) return "exit status: " + std::to_string(exit.code);
  std::string text = "signal: " + std::to_string(exit.code);
  // The lookup returns null for a number without a known name, and the text then shows the number
  // alone.
  if (const char* abbreviation = ::sigabbrev_np(exit.code)) text += std::string(" (SIG") + abbreviation + ")";
  if (exit.core_dumped) text += " (core dumped)";
  return text;
}

Result<WindowSign> wait_for_game_window(const fs::path& data, std::string_view instance_id,
                                        SpawnedChild& child, std::stop_token stop, const WatchTimes& times) {
  const auto start = Clock::now();
  std::optional<LogMarkScan> window_mark;
  while (true) {
    // This comes before the exit check, so a look at or past the outer limit reports OuterBound
    // even if the child has ended.
    if (Clock::now() - start >= times.outer) return WindowSign::OuterBound;
    LC_TRY_ASSIGN(const auto exit, child.try_wait());
    LC_TRY_ASSIGN(const fs::path game, game_dir(data, instance_id));
    if (exit) {
      return fail(ErrorKind::GameClosed,
                  exit_status_text(*exit) + "\n" + log_file_tail(game / kErrorLogName));
    }
    const fs::path latest = game / "logs" / "latest.log";
    // The scan is created once and kept across rounds, so every look goes through the same object.
    if (!window_mark) window_mark.emplace(latest, "LWJGL");
    if (log_shows_window(latest, *window_mark, Clock::now() - start)) return WindowSign::LogMark;
    if (Clock::now() - start > times.fallback) return WindowSign::Fallback;
    // A false return means the wait was stopped; the child is not touched on this way out.
    if (!sleep_for(times.poll, stop)) return fail(ErrorKind::Cancelled);
  }
}

}  // namespace launcher_core::launch
