/*
 * Builds a JSON object with an address for each outside service and a small config part, writes it
 * into the home folder and returns the path of the file.
 */
#include "tests/window/services_file.h"

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.h"

namespace vantorel_test {

std::filesystem::path services_file(const std::filesystem::path& home, const FixtureServer& server,
                                    bool sign_in, const std::string& cloud) {
  nlohmann::json endpoints = nlohmann::json::object();
  for (const char* key :
       {"microsoftLogin", "xboxUser", "xsts",        "gameServices", "vendorMeta", "vendorData", "libraries",
        "assets",         "textures", "mojangApi",   "fabricMeta",   "quiltMeta",  "forgeMaven", "forgeFiles",
        "neoforgeMaven",  "modrinth", "modrinthCdn", "github",       "githubRaw",  "gitlab"}) {
    // The keys share one base address, so requests for different services can differ only in what
    // follows it.
    endpoints[key] = server.base();
  }
  const auto file = home / "services.json";
  write_text(file,
             nlohmann::json{{"endpoints", endpoints},
                            {"config",
                             {{"microsoftClientId", sign_in ? "01234567-89ab-cdef-0123-456789abcdef" : ""},
                              {"cloudUrl", cloud}}}}
                 .dump());
  return file;
}

}  // namespace vantorel_test
