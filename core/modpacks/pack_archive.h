#pragma once
// A pack archive opened for reading: the entry names in directory order, one
// entry read whole as text, and one entry streamed into a file. The reader
// checks each entry's checksum as it reads it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"

struct zip;

namespace launcher_core {

class PackArchive {
 public:
  // Io when the file cannot be opened; Data with the ZIP reader's message
  // when it is not a ZIP archive.
  static Result<PackArchive> open(const std::filesystem::path& path);

  std::uint64_t entry_count() const;
  // The stored name of the entry at this position; Data when its header cannot be read.
  Result<std::string> entry_name(std::uint64_t index) const;

  // The entry of exactly this name, whole: Data when it is absent; Io when it
  // cannot be read, fails its checksum or is not UTF-8.
  Result<std::string> read_text(std::string_view name) const;

  // Streams the entry at this position into a new or truncated file (mode
  // 0666 before the umask). Io on any failure.
  Status extract_to(std::uint64_t index, const std::filesystem::path& target) const;

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  explicit PackArchive(zip* archive) : archive_(archive) {}
  std::unique_ptr<zip, Closer> archive_;
};

}  // namespace launcher_core
