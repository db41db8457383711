#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace launcher_core {

// One file to fetch. The digest is lower-case hexadecimal; its length selects
// SHA-1 (40), SHA-256 (64) or SHA-512 (128).
struct DownloadItem {
  std::optional<std::uint64_t> size;
  std::string url;
  std::filesystem::path path;  // absolute target
  std::string hash;
  bool operator==(const DownloadItem&) const = default;
};

}  // namespace launcher_core
