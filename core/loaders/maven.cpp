/*
 * Turns Maven coordinates into repository paths and library names into comparison keys.
 * coordinate_file builds on maven_path and split_path_segments, so a coordinate has to pass the
 * path check before it is joined to the libraries folder.
 */
#include "core/loaders/maven.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "core/fs/paths.h"

namespace launcher_core {

namespace {
// Empty parts are kept and the result holds at least one part, even for empty text, which is why
// maven_key may read parts[0] unchecked.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}
}  // namespace

Result<std::string> maven_path(std::string_view coordinate) {
  std::string_view proper = coordinate;
  std::string_view extension = "jar";
  if (const std::size_t at = coordinate.find('@'); at != std::string_view::npos) {
    proper = coordinate.substr(0, at);
    extension = coordinate.substr(at + 1);
  }
  const auto parts = split(proper, ':');
  if (parts.size() != 3 && parts.size() != 4) {
    return fail(ErrorKind::Data, fmt::format("bad library name: {}", proper));
  }
  // Only dots in the group become slashes: net.minecraftforge:forge:1.0:universal@zip gives
  // net/minecraftforge/forge/1.0/forge-1.0-universal.zip.
  std::string group(parts[0]);
  std::replace(group.begin(), group.end(), '.', '/');
  const std::string suffix = parts.size() == 4 ? fmt::format("-{}", parts[3]) : std::string();
  std::string path =
      fmt::format("{}/{}/{}/{}-{}{}.{}", group, parts[1], parts[2], parts[1], parts[2], suffix, extension);
  // Only the outcome matters here: callers that use the text alone still get the error for a
  // refused path.
  LC_TRY(split_path_segments(path));
  return path;
}

Result<std::filesystem::path> split_path_segments(std::string_view path) { return safe_relative_path(path); }

Result<std::filesystem::path> coordinate_file(const std::filesystem::path& libraries, std::string_view coordinate) {
  LC_TRY_ASSIGN(const std::string path, maven_path(coordinate));
  LC_TRY_ASSIGN(const std::filesystem::path relative, split_path_segments(path));
  return libraries / relative;
}

std::string maven_key(const minecraft::Library& library) {
  const auto parts = split(library.name, ':');
  const std::string_view group = parts[0];
  const std::string_view artifact = parts.size() > 1 ? parts[1] : std::string_view();
  const std::string_view classifier = parts.size() > 3 ? parts[3] : std::string_view();
  return fmt::format("{}:{}:{}:{}", group, artifact, classifier, library.natives.empty() ? "true" : "false");
}

}  // namespace launcher_core
