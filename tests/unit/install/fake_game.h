#pragma once
// A small game version served by a fixture server: manifest, version
// document, client jar, libraries (one with a natives jar, one for Windows
// only), log configuration, asset index with objects, and a Java runtime.

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/instances/instance.h"
#include "core/launcher.h"
#include "tests/support/fixture_server.h"

namespace vantorel_test {

inline constexpr const char* kGameVersion = "1.0-test";
inline constexpr const char* kComponent = "java-test";

// A ZIP archive with the given (name, bytes) entries, as bytes.
std::string zip_bytes(const std::vector<std::pair<std::string, std::string>>& entries);

struct FakeGame {
  explicit FakeGame(FixtureServer& server);

  // Serves every file and the manifest that lists the version document as it
  // is now; call again after changing `version`.
  void publish();

  // The path under the data folder of a library file of the document.
  static std::filesystem::path library_path(const std::filesystem::path& data, const std::string& relative) {
    return data / "libraries" / relative;
  }

  FixtureServer& server;
  std::string client_jar = "client jar bytes";
  std::string library = "plain library bytes";
  std::string windows_library = "windows only library";
  std::string natives_jar;
  std::string log_config = "<Configuration/>";
  std::string java = "#!/bin/sh\nexit 0\n";
  std::map<std::string, std::string> objects;                             // asset name → body
  nlohmann::ordered_json index_flags = nlohmann::ordered_json::object();  // "virtual", "map_to_resources"
  nlohmann::ordered_json version;
};

inline constexpr const char* kFabricMainClass = "net.fabricmc.loader.impl.launch.knot.KnotClient";

// The Fabric metadata service's profile for the fake game version: the loader
// library, and release 2.0 of the game's plain library.
void serve_fabric_profile(FixtureServer& server, const std::string& loader_version);

// Saves a fresh instance record of the fake game version.
launcher_core::Instance save_test_instance(const std::filesystem::path& data, const std::string& id,
                                           launcher_core::Loader loader = {});

}  // namespace vantorel_test
