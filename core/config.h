#pragma once
// The built-in configuration: addresses and identifiers of the services the
// program talks to, carried in config/launcher.json. An empty value switches
// its service off.

#include <string>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

struct Config {
  std::string microsoft_client_id;
  std::string cloud_url;
  std::string discord_app_id;
  std::string update_url;
  std::string update_public_key;
};

// The embedded document's text.
std::string_view embedded_config_text();
Result<Config> parse_config(std::string_view text);
// Parses or stops the program with "config/launcher.json is not valid: ...".
Config parse_config_or_exit(std::string_view text);
// The one configuration, parsed on first use.
const Config& config();
// Puts `replacement` in place of the built-in configuration for the rest of the
// process (end-to-end tests in automation mode); call before anything reads it.
void replace_config(Config replacement);

}  // namespace launcher_core
