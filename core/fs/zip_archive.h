#pragma once
// Reading a ZIP archive (installers, jars): one entry by its exact name, the
// names of all entries, and an entry copied to a file as a stream.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

typedef struct zip zip_t;

namespace launcher_core {

class ZipArchive {
 public:
  // Io when the file cannot be opened, Data with the reader's message when it
  // is no readable archive.
  static Result<ZipArchive> open(const std::filesystem::path& path);

  // The whole uncompressed content, its CRC-32 checked: Data "specified file
  // not found in archive" for a missing entry, Io "Invalid checksum" for a
  // damaged one, Data with the reader's message otherwise.
  Result<std::string> read_entry(std::string_view name) const;

  // Every entry's name in archive order.
  Result<std::vector<std::string>> entry_names() const;

  // The entry's content written to the target, its folders made. The file
  // takes its name only when complete, so a failure leaves no half-written
  // file in its place.
  Status extract_entry(std::string_view name, const std::filesystem::path& target) const;

 private:
  struct Closer {
    void operator()(zip_t* archive) const;
  };
  explicit ZipArchive(zip_t* archive) : archive_(archive) {}
  std::unique_ptr<zip_t, Closer> archive_;
};

}  // namespace launcher_core
