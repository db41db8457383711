#pragma once
// Where an end-to-end test moves the outside services: a JSON file of service
// addresses and configuration values, taken only in automation mode.
//
//   {"endpoints": {"modrinth": "http://127.0.0.1:40001", ...},
//    "config": {"microsoftClientId": "...", "cloudUrl": "...", "updateUrl": "..."}}
//
// Endpoint keys are the camelCase names of the `Endpoints` fields; config keys
// those of config/launcher.json. Unknown keys fail, so a mistyped test fails.

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/startup/command_line.h"
#include "core/config.h"
#include "core/error.h"
#include "core/net/endpoints.h"

namespace vantorel {

struct TestServices {
  launcher_core::Config config;
  launcher_core::Endpoints endpoints;
};

// The file after "--test-services", only when "--automation" is given too.
std::optional<std::filesystem::path> test_services_file(const Arguments& args);

// The configuration and endpoints of the file laid over `config`; endpoints the
// file does not name follow the real hosts and the file's configuration.
launcher_core::Result<TestServices> parse_test_services(std::string_view text, launcher_core::Config config);
launcher_core::Result<TestServices> read_test_services(const std::filesystem::path& file,
                                                       launcher_core::Config config);

}  // namespace vantorel
