#pragma once
// modrinth.index.json as the export writes it: the files the repository can
// serve again, listed by address and digests, and the game and loader the
// pack needs.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/instances/instance.h"

namespace launcher_core {

// One file the pack lists instead of carrying it.
struct ServedFile {
  std::string path;  // relative to the game folder, "/"-separated
  std::string url;
  std::uint64_t size = 0;
  std::string sha1;
  std::string sha512;
  bool operator==(const ServedFile&) const = default;
};

// The index document. Its objects are plain JSON, so the keys are written in
// byte order whatever the order of building.
nlohmann::json mrpack_index(const Instance& instance, const std::vector<ServedFile>& files);

}  // namespace launcher_core
