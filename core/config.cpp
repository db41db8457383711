/*
 * Turns the embedded JSON text into a Config and hands the whole process one shared copy. A
 * replacement, once set, is served ahead of the embedded document.
 */
#include "core/config.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/embedded.h"
#include "core/json/read.h"

extern "C" const launcher_core::EmbeddedFile vantorel_config_table[];

namespace launcher_core {

std::string_view embedded_config_text() {
  const EmbeddedFile* file = find_embedded(vantorel_config_table, "launcher.json");
  // A missing file reads as an empty object, so parsing still gets a valid document.
  return file != nullptr ? file->bytes() : std::string_view("{}");
}

Result<Config> parse_config(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct Config"));
  Config c;
  auto text_field = [&](std::string_view key, std::string& out) -> Status {
    LC_TRY_ASSIGN(out, r.or_default<std::string>(key, json::read_string, std::string()));
    return {};
  };
  LC_TRY(text_field("microsoftClientId", c.microsoft_client_id));
  LC_TRY(text_field("cloudUrl", c.cloud_url));
  LC_TRY(text_field("discordAppId", c.discord_app_id));
  LC_TRY(text_field("updateUrl", c.update_url));
  LC_TRY(text_field("updatePublicKey", c.update_public_key));
  return c;
}

Config parse_config_or_exit(std::string_view text) {
  auto parsed = parse_config(text);
  if (!parsed) {
    std::fprintf(stderr, "config/launcher.json is not valid: %s\n", parsed.error().message().c_str());
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers and may leave streams unflushed, hence the flush
    // before it.
    std::_Exit(101);
  }
  return std::move(*parsed);
}

namespace {
std::optional<Config>& replaced() {
  static std::optional<Config> config;
  return config;
}
}  // namespace

const Config& config() {
  // Checked on every call. A replacement set before the first read means the embedded text is
  // never parsed; a reference handed out earlier still points to the former configuration.
  if (replaced()) return *replaced();
  static const Config parsed = parse_config_or_exit(embedded_config_text());
  return parsed;
}

void replace_config(Config replacement) { replaced() = std::move(replacement); }

}  // namespace launcher_core
