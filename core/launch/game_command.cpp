/*
 * Builds the full command line for starting one instance from its version document, its memory
 * setting and the player's session. The classpath is computed first because the placeholders
 * include it as one joined text, and both the JVM and the game arguments are then filled from
 * those placeholders. The order of the pushes in game_command is the order Java receives, so
 * moving one can change its meaning. Nothing is started here, and the first step that fails ends
 * the build with its error.
 */
#include "core/launch/game_command.h"

#include <algorithm>

#include "core/fs/paths.h"
#include "core/minecraft/java.h"
#include "core/minecraft/rules.h"
#include "core/settings.h"
#include "core/text/utf8.h"

namespace launcher_core::launch {

namespace fs = std::filesystem;

namespace {

std::string path_text(const fs::path& path) {
  return utf8_lossy(path.native());
}

// The separator goes in only once the output has text, so one path gives no separator and an empty
// list gives an empty string.
std::string joined(const std::vector<fs::path>& paths, std::string_view separator) {
  std::string out;
  for (const auto& path : paths) {
    if (!out.empty()) out.append(separator);
    out.append(path_text(path));
  }
  return out;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty, or the loop would never end.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// An empty optional means the version has no client logging entry, which is not an error. The file
// id has to pass safe_segment before it becomes part of a path, and a refusal fails the whole
// command.
Result<std::optional<std::string>> logging_argument(const fs::path& data, const minecraft::Version& version) {
  if (!version.logging || !version.logging->client) return std::optional<std::string>{};
  const auto& client = *version.logging->client;
  LC_TRY_ASSIGN(const std::string file_id, safe_segment(client.file.id));
  std::string argument = client.argument;
  replace_all(argument, "${path}", path_text(data / "assets" / "log_configs" / file_id));
  return std::optional<std::string>{std::move(argument)};
}

}  // namespace

Result<std::uint32_t> launch_memory_mb(const fs::path& data, const Instance& instance) {
  if (instance.memory_mb) return *instance.memory_mb;
  LC_TRY_ASSIGN(const Settings settings, load_settings(data));
  return settings.memory_mb;
}

Result<std::vector<fs::path>> game_classpath(const fs::path& data, const Instance& instance,
                                             const minecraft::Version& version) {
  LC_TRY_ASSIGN(const fs::path version_folder, version_dir(data, instance.minecraft));
  std::vector<fs::path> classpath;
  for (const auto& library : version.libraries) {
    if (!minecraft::library_applies(library)) continue;
    const auto& artifact = library.downloads.artifact;
    if (!artifact || !artifact->path) continue;
    // One refused library path fails the whole classpath; the library is not silently left out.
    LC_TRY_ASSIGN(const fs::path relative, safe_relative_path(*artifact->path));
    classpath.push_back(data / "libraries" / relative);
  }
  // Java searches the classpath in order, so a class found in a library wins over one of the same
  // name in client.jar.
  classpath.push_back(version_folder / "client.jar");
  return classpath;
}

// The classpath is passed in, not computed again, so the text here matches the list the caller
// holds. game_command reads natives_directory and classpath with at(), so those two names must
// stay in this map.
Result<Placeholders> launch_placeholders(const fs::path& data, const Instance& instance,
                                         const minecraft::Version& version, const GameSession& session,
                                         const std::vector<fs::path>& classpath) {
  LC_TRY_ASSIGN(const fs::path game, game_dir(data, instance.id));
  LC_TRY_ASSIGN(const fs::path version_folder, version_dir(data, instance.minecraft));
  return Placeholders{
      {"auth_player_name", session.name},
      {"auth_uuid", session.id},
      {"auth_access_token", session.access_token},
      {"auth_session", "token:" + session.access_token + ":" + session.id},
      {"auth_xuid", "0"},
      {"clientid", session.client_id},
      {"user_type", "msa"},
      {"user_properties", "{}"},
      {"version_name", version.id},
      {"version_type", version.type},
      {"game_directory", path_text(game)},
      {"assets_root", path_text(data / "assets")},
      {"game_assets", path_text(data / "assets" / "virtual" / "legacy")},
      {"assets_index_name", version.asset_index.id},
      {"natives_directory", path_text(version_folder / "natives")},
      {"launcher_name", kLauncherName},
      {"launcher_version", kLauncherVersion},
      {"library_directory", path_text(data / "libraries")},
      {"classpath_separator", ":"},
      {"classpath", joined(classpath, ":")},
  };
}

Result<GameCommand> game_command(const fs::path& data, const Instance& instance,
                                 const minecraft::Version& version, const GameSession& session) {
  LC_TRY_ASSIGN(const fs::path game, game_dir(data, instance.id));
  LC_TRY_ASSIGN(const std::uint32_t memory, launch_memory_mb(data, instance));
  LC_TRY_ASSIGN(const std::vector<fs::path> classpath, game_classpath(data, instance, version));
  LC_TRY_ASSIGN(const Placeholders placeholders,
                launch_placeholders(data, instance, version, session, classpath));
  constexpr std::span<const std::string> kNoFeatures;

  std::vector<std::string> args;
  args.push_back("-Xmx" + std::to_string(memory) + "M");
  // The initial heap is capped at 1024 MB and never exceeds the maximum, as Java refuses to start
  // otherwise: 4096 gives -Xmx4096M with -Xms1024M, and 512 gives 512 for both.
  args.push_back("-Xms" + std::to_string(std::min<std::uint32_t>(memory, 1024)) + "M");
  args.emplace_back("-XX:+DisplayVMOutputToStderr");
  args.emplace_back("-Dfile.encoding=UTF-8");
  drop_heap_flags(args, collect_arguments(version.arguments.default_user_jvm, kNoFeatures, placeholders));
  LC_TRY_ASSIGN(const auto logging, logging_argument(data, version));
  if (logging) args.push_back(*logging);
  // The JVM arguments name the game jar by the version name; in the version
  // folder it is always client.jar.
  Placeholders jvm_placeholders = placeholders;
  // Only the copy is changed; the game arguments further down still receive version.id under this
  // name.
  jvm_placeholders["version_name"] = "client";
  extend_arguments(args, version.arguments.jvm, kNoFeatures, jvm_placeholders);
  // The legacy text holds game arguments only, so the library path and classpath are added by
  // hand. They have to come before the main class to count as JVM options.
  if (version.minecraft_arguments) {
    args.push_back("-Djava.library.path=" + placeholders.at("natives_directory"));
    args.emplace_back("-cp");
    args.push_back(placeholders.at("classpath"));
  }
  // Java hands everything after the main class to the game, so no JVM option may be added below
  // this point.
  args.push_back(version.main_class);
  if (version.minecraft_arguments) split_legacy_arguments(args, *version.minecraft_arguments, placeholders);
  extend_arguments(args, version.arguments.game, kNoFeatures, placeholders);

  LC_TRY_ASSIGN(fs::path java, minecraft::java_executable(data, version));
  return GameCommand{std::move(java), std::move(args), game};
}

}  // namespace launcher_core::launch
