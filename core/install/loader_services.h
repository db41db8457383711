#pragma once
// What the installation and the clean-up use of the mod-loader subsystem:
// the loader profile merged into a game version, its installer steps, and the
// Maven coordinate helpers. Until the loaders themselves are built here, a
// loader with a version cannot be installed (LoaderInstall); vanilla and
// loaders without a version need nothing of it.

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/launcher.h"
#include "core/loaders/loader_kind.h"
#include "core/minecraft/version.h"

namespace launcher_core::loaders {

// A data value of a Forge-style installer, per side.
struct Sided {
  std::string client;
  std::string server;
  bool operator==(const Sided&) const = default;
};

struct Processor {
  std::string jar;
  std::vector<std::string> classpath;
  std::vector<std::string> args;
  std::vector<std::string> sides;
  minecraft::TextMap<std::string> outputs;
  bool operator==(const Processor&) const = default;
};

// The Forge or NeoForge installer steps a profile still has to run.
struct Patching {
  std::vector<minecraft::Library> libraries;
  std::unordered_map<std::string, Sided> data;
  std::vector<Processor> processors;
  bool operator==(const Patching&) const = default;
};

struct Profile {
  std::string main_class;
  std::optional<std::string> minecraft_arguments;
  minecraft::Arguments arguments;
  std::vector<minecraft::Library> libraries;
  std::optional<Patching> patching;
  bool operator==(const Profile&) const = default;
};

// The loader's profile for the game version, or none for a vanilla instance
// and a loader without a version.
Result<std::optional<Profile>> install_loader(const Launcher& launcher, std::string_view game_version,
                                              const Loader& loader, bool repair, std::stop_token stop = {});

// group:artifact:classifier:flag, the flag "true" when the library has no
// natives; the version never enters the key.
std::string maven_key(const minecraft::Library& library);

// The "/"-separated path under libraries/ of a coordinate
// group:artifact:version[:classifier][@extension]; Data "bad library name: {}"
// or "unsafe path segment: {}".
Result<std::string> maven_path(std::string_view coordinate);

// Runs the installer's processors with the given java.
Status run_processors(const std::filesystem::path& data_dir, const Patching& patching,
                      std::string_view game_version, const std::filesystem::path& loader_dir,
                      const std::filesystem::path& java, bool repair, std::stop_token stop = {});

}  // namespace launcher_core::loaders
