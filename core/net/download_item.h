#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace launcher_core {

// One file to fetch. The digest is lower-case hexadecimal; its length selects
// SHA-1 (40), SHA-256 (64) or SHA-512 (128).
//
// The target is kept as its plain text: an install lists thousands of items,
// and a std::filesystem::path would hold every component of each target as a
// path of its own (several hundred bytes an item). A path converts to it and
// from it implicitly where a caller needs one.
//
// Every body has a bound while it arrives: the listed size, or for an item
// listed without one its own limit, else the client's document limit, so a
// server that answers without end can never fill the disk.
struct DownloadItem {
  std::optional<std::uint64_t> size;
  std::string url;
  std::string path;  // absolute target
  std::string hash;
  // Only for a kind of file that may outgrow the document limit.
  std::optional<std::uint64_t> limit = std::nullopt;
  bool operator==(const DownloadItem&) const = default;
};

}  // namespace launcher_core
