#pragma once
// The two links an instance may carry to the cloud service: its publication
// (the creator's own instance) and its remote (a player's joined copy).

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/json/json_value.h"

namespace launcher_core {

struct Publication {
  std::string id;
  std::vector<std::string> folders;
  bool operator==(const Publication&) const = default;
};

struct Remote {
  std::string id;
  std::string account;
  std::string creator;
  std::string visibility;
  std::string status;
  std::uint64_t content = 0;
  std::optional<std::uint64_t> starts;
  std::optional<std::uint64_t> ends;
  bool operator==(const Remote&) const = default;
};

// Null reads as no link; otherwise an object, or an array holding every field in order.
Result<std::optional<Publication>> read_publication(const json::Value& value);
Result<std::optional<Remote>> read_remote(const json::Value& value);

nlohmann::ordered_json publication_to_json(const Publication& publication);
// "starts" and "ends" are always written, null when none.
nlohmann::ordered_json remote_to_json(const Remote& remote);

}  // namespace launcher_core
