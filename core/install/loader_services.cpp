/*
 * Reads library coordinates of the form group:artifact:version, with an optional classifier and
 * "@extension", and holds the loader calls made during an installation. maven_key reduces a
 * library to the identity used when a profile replaces game libraries, and maven_path turns a
 * coordinate into a relative file path. Both build on split, which keeps empty parts so that
 * positions stay fixed.
 */
#include "core/install/loader_services.h"

#include <fmt/format.h>

#include "core/fs/paths.h"

namespace launcher_core::loaders {

namespace {

// The parts are views into `text`, which must outlive them. There is one part more than there are
// separators: "a::b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

LauncherError loaders_missing(const Loader& loader) {
  return LauncherError(ErrorKind::LoaderInstall,
                       fmt::format("the {} loader cannot be installed yet", loader_kind_word(loader.kind)));
}

}  // namespace

Result<std::optional<Profile>> install_loader(const Launcher& launcher, std::string_view game_version,
                                              const Loader& loader, bool, std::stop_token) {
  LC_TRY_ASSIGN(const auto folder, loader_version_dir(launcher.data_dir(), loader, game_version));
  // An empty optional is a success, not an error: load_version then uses the game version
  // unchanged.
  if (!folder) return std::optional<Profile>{};
  return fail(loaders_missing(loader));
}

std::string maven_key(const minecraft::Library& library) {
  const auto parts = split(library.name, ':');
  // A name with too few parts yields empty text here instead of an access past the end.
  const auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string_view{}; };
  // The version, part 2, is left out on purpose of matching: "org.lwjgl:lwjgl:3.3.1:natives-linux"
  // without a natives map becomes "org.lwjgl:lwjgl:natives-linux:true". The last field keeps a
  // library with a natives map apart from a plain one of the same name.
  return fmt::format("{}:{}:{}:{}", part(0), part(1), part(3), library.natives.empty() ? "true" : "false");
}

Result<std::string> maven_path(std::string_view coordinate) {
  std::string_view proper = coordinate;
  std::string_view extension = "jar";
  // The extension is cut off before the split, or it would stick to the last part.
  // "net.minecraft:client:1.20.1:mappings@txt" ends up as
  // "net/minecraft/client/1.20.1/client-1.20.1-mappings.txt".
  if (const auto at = coordinate.find('@'); at != std::string_view::npos) {
    proper = coordinate.substr(0, at);
    extension = coordinate.substr(at + 1);
  }
  const auto parts = split(proper, ':');
  if (parts.size() != 3 && parts.size() != 4)
    return fail(ErrorKind::Data, fmt::format("bad library name: {}", proper));
  std::string group(parts[0]);
  // Only the group's dots become folders; those in the artifact and the version stay.
  for (char& c : group) {
    if (c == '.') c = '/';
  }
  const std::string suffix = parts.size() == 4 ? fmt::format("-{}", parts[3]) : std::string();
  std::string path =
      fmt::format("{}/{}/{}/{}-{}{}.{}", group, parts[1], parts[2], parts[1], parts[2], suffix, extension);
  // The parts were pasted in unchecked, so the finished path is checked as a whole; only the
  // verdict is used, and the text is returned as built.
  LC_TRY(safe_relative_path(path));
  return path;
}

Status run_processors(const std::filesystem::path&, const Patching&, std::string_view,
                      const std::filesystem::path&, const std::filesystem::path&, bool, std::stop_token) {
  return fail(ErrorKind::LoaderInstall, "loader processors cannot run yet");
}

}  // namespace launcher_core::loaders
