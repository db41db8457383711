#pragma once
// Read-only access to a ZIP archive (a jar or a pack), with every entry read
// through a size cap so that a hostile archive cannot make us hold a huge
// entry in memory.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace launcher_core {

class ZipReader {
 public:
  // None when the file cannot be opened or is not a ZIP archive.
  static std::optional<ZipReader> open(const std::filesystem::path& path);

  // Every entry name as stored, in archive order.
  std::vector<std::string> entry_names() const;
  // The decompressed bytes of the entry found by its exact name; none when it
  // is absent, longer than `limit` bytes, or cannot be read.
  std::optional<std::string> read_entry_capped(std::string_view name, std::uint64_t limit) const;

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  explicit ZipReader(zip* archive) : archive_(archive) {}
  std::unique_ptr<zip, Closer> archive_;
};

}  // namespace launcher_core
