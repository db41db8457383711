/*
 * Builds the paths of the data folder from names that may come from outside. The folder functions
 * pass their name through safe_segment before joining it, and the deeper ones extend the result of
 * instance_dir or game_dir, so a refused id fails at the first step and no path is made.
 */
#include "core/fs/paths.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>

#include "core/text/utf8.h"

namespace launcher_core {

std::optional<fs::path> data_home() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg);
  const char* home = std::getenv("HOME");
  if (home != nullptr) return fs::path(home) / ".local/share";
  return std::nullopt;
}

Result<fs::path> make_absolute(const fs::path& path) {
  if (path.empty()) return fail(LauncherError::io_message("cannot make an empty path absolute"));
  fs::path base;
  if (path.is_relative()) {
    std::error_code ec;
    base = fs::current_path(ec);
    if (ec) return fail_io(ec);
  }
  fs::path out = path.is_absolute() ? fs::path("/") : base;
  // The parts of "/a//b/./c/" are "/", "a", "b", ".", "c" and an empty one for the final slash;
  // the result is "/a/b/c". A ".." must stay, since after a link it need not lead back to the part
  // before it.
  for (const auto& part : path) {
    const auto& text = part.native();
    if (text.empty() || text == "." || text == "/") continue;
    out /= part;
  }
  return out;
}

Result<std::string> safe_segment(std::string_view text) {
  // Refuses the empty text and names made of dots alone, among them "." and ".."; ".hidden"
  // passes.
  if (text.empty() || text.find_first_not_of('.') == std::string_view::npos) {
    return fail(unsafe_segment_error(text));
  }
  // The loop has no step of its own: next_code_point moves `i` on.
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_code_point(text, i);
    // The control characters below 0x20, and 0x7F up to 0x9F.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return fail(unsafe_segment_error(text));
    switch (cp) {
      case U'\\':
      case U'/':
      case U':':
      case U'*':
      case U'?':
      case U'"':
      case U'<':
      case U'>':
      case U'|':
        return fail(unsafe_segment_error(text));
      default:
        break;
    }
  }
  return std::string(text);
}

Result<fs::path> safe_relative_path(std::string_view text) {
  fs::path out;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = text.find('/', start);
    // Empty pieces are checked too, so "a//b", "/a", "a/" and the empty text are all refused.
    const std::string_view piece =
        text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    LC_TRY(safe_segment(piece));
    out /= fs::path(std::string(piece));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

namespace {
Result<fs::path> checked(const fs::path& base, std::string_view name) {
  LC_TRY(safe_segment(name));
  // Joining an absolute path would discard `base`; the check has already ruled out any "/".
  return base / std::string(name);
}
}  // namespace

Result<fs::path> instance_dir(const fs::path& data, std::string_view id) {
  return checked(data / "instances", id);
}

Result<fs::path> game_dir(const fs::path& data, std::string_view id) {
  LC_TRY_ASSIGN(fs::path dir, instance_dir(data, id));
  return dir / "minecraft";
}

Result<fs::path> screenshots_dir(const fs::path& data, std::string_view id) {
  LC_TRY_ASSIGN(fs::path dir, game_dir(data, id));
  return dir / "screenshots";
}

Result<fs::path> theme_dir(const fs::path& data, std::string_view id) {
  LC_TRY_ASSIGN(fs::path dir, instance_dir(data, id));
  return dir / "theme";
}

Result<fs::path> captures_dir(const fs::path& data, std::string_view name) {
  return checked(data / "captures", name);
}

Result<fs::path> thumbnail_path(const fs::path& data, std::string_view name) {
  return checked(data / "cache" / "thumbnails", name);
}

Result<fs::path> runtime_dir(const fs::path& data, std::string_view name) {
  return checked(data / "runtimes", name);
}

Result<fs::path> version_dir(const fs::path& data, std::string_view name) {
  return checked(data / "versions", name);
}

}  // namespace launcher_core
