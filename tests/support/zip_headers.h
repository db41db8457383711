#pragma once
// Archives made to lie: the uncompressed size an archive declares for an
// entry, changed after it was written, the way a hostile archive would.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantorel_test {

// Rewrites the declared uncompressed size of every entry of this name, in
// its local header and in the central directory. The entry's data and
// CRC-32 stay as they were.
void set_declared_size(const std::filesystem::path& archive, const std::string& name, std::uint32_t size);

// Renames every entry of this name to another of the same length, in its
// local header and in the central directory: how a test makes names the
// writing library refuses, such as a duplicate or one holding a NUL.
void rename_stored_entry(const std::filesystem::path& archive, const std::string& from,
                         const std::string& to);

// One local header as stored, read in file order.
struct LocalHeader {
  std::string name;
  std::uint16_t method = 0;
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::uint32_t compressed32 = 0;  // the 32-bit fields, 0xFFFFFFFF when ZIP64 holds the sizes
  std::uint32_t uncompressed32 = 0;
  bool zip64 = false;  // the ZIP64 extended-information extra field is there
  std::uint64_t uncompressed = 0;
  std::uint64_t compressed = 0;
};

// Walks the archive from its first byte, one local header and its data after
// the other, as a streaming reader does. Throws unless the walk ends exactly
// at the central directory.
std::vector<LocalHeader> local_headers(const std::filesystem::path& archive);

}  // namespace vantorel_test
