/*
 * Filters a list of environment entries for the game in two passes: the first finds the value of
 * APPDIR, the second copies the entries that may stay, in their original order and unchanged.
 */
#include "core/launch/game_environment.h"

#include <algorithm>
#include <array>

#include "core/text/utf8.h"

namespace launcher_core::launch {

namespace {

constexpr std::array<std::string_view, 3> kJavaOptionVariables = {"_JAVA_OPTIONS", "JAVA_TOOL_OPTIONS",
                                                                  "JDK_JAVA_OPTIONS"};

struct Entry {
  std::string_view name;
  std::string_view value;
};

// Only the first equals sign splits, so "A=b=c" gives the name A and the value "b=c"; an entry
// without one is all name.
Entry split(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  if (equals == std::string_view::npos) return {entry, {}};
  return {entry.substr(0, equals), entry.substr(equals + 1)};
}

}  // namespace

std::vector<std::string> game_environment(const std::vector<std::string>& environment) {
  // APPDIR must be known before filtering starts, since entries that point into it may come
  // earlier in the list.
  std::string appdir;
  for (const auto& entry : environment) {
    const Entry parts = split(entry);
    if (parts.name == "APPDIR") {
      appdir = utf8_lossy(parts.value);
      break;
    }
  }
  std::vector<std::string> out;
  for (const auto& entry : environment) {
    const Entry parts = split(entry);
    if (std::ranges::find(kJavaOptionVariables, parts.name) != kJavaOptionVariables.end()) continue;
    if (!appdir.empty()) {
      if (parts.name == "GDK_BACKEND") continue;
      // One match drops the whole variable: with APPDIR=/tmp/app, PATH=/tmp/app/bin:/usr/bin is
      // removed, not shortened.
      if (utf8_lossy(parts.value).find(appdir) != std::string::npos) continue;
    }
    out.push_back(entry);
  }
  return out;
}

}  // namespace launcher_core::launch
