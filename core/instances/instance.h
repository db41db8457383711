#pragma once
// The instance record of instances/<id>/instance.json and its two JSON forms:
// the pretty file and the compact page form, with the same keys in the same
// order.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/instances/instance_links.h"
#include "core/instances/theme.h"
#include "core/loaders/loader_kind.h"

namespace launcher_core {

struct Instance {
  std::string id;  // the folder name under instances/
  std::string name;
  std::string minecraft;
  Loader loader;
  std::optional<std::uint32_t> memory_mb;  // none: the settings' memory applies
  std::uint64_t created = 0;
  std::optional<std::uint64_t> last_played;
  bool installed = false;
  // The last game started from the instance; kept after the game ends, so
  // readers ask is_game_running whether it still lives.
  std::optional<std::uint32_t> process;
  Theme theme;
  std::optional<Remote> remote;
  std::optional<Publication> publication;
  bool operator==(const Instance&) const = default;
};

// Reads an instance.json text. The "id" key is required but its value is the
// caller's to replace with the folder name.
Result<Instance> parse_instance(std::string_view text);

// The record as one JSON object in field order: memoryMb and lastPlayed
// written as null when absent; loader.version, process, remote and
// publication left out when absent. Pretty-printed it is instance.json;
// compact it is the page form.
nlohmann::ordered_json instance_to_json(const Instance& instance);

}  // namespace launcher_core
