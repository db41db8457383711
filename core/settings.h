#pragma once
// settings.json: the user's preferences, and the memory figures derived from
// the machine.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/json/json_value.h"

namespace launcher_core {

struct Settings {
  std::optional<std::string> language;
  bool welcomed = false;
  std::uint32_t memory_mb = 0;
  bool creator = false;
  bool creator_access = false;
  bool presence = true;
  bool motion = true;
  bool operator==(const Settings&) const = default;
};

// The defaults, with memoryMb from the machine.
Settings default_settings();

// Reads <data>/settings.json; a missing file gives the defaults.
Result<Settings> load_settings(const std::filesystem::path& data_dir);
// Reads the settings record from JSON text.
Result<Settings> parse_settings(std::string_view text);
// Reads the settings record from a parsed value (a command argument, for one).
Result<Settings> read_settings(const json::Value& value);
// The seven members in their order, language null when unset.
nlohmann::ordered_json write_settings_json(const Settings& settings);

// MiB of physical memory, probed once per process.
std::uint32_t total_memory_mb();
// The MemTotal reading of a /proc/meminfo text; 8192 when it cannot be read.
std::uint32_t memory_mb_from_meminfo(std::string_view meminfo);
// The default and the largest game memory for a given total.
std::uint32_t default_memory_mb_for(std::uint32_t total_mb);
std::uint32_t max_memory_mb_for(std::uint32_t total_mb);
std::uint32_t default_memory_mb();
std::uint32_t max_memory_mb();

}  // namespace launcher_core
