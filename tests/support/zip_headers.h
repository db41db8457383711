#pragma once
// Archives made to lie: the uncompressed size an archive declares for an
// entry, changed after it was written, the way a hostile archive would.

#include <cstdint>
#include <filesystem>
#include <string>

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

}  // namespace vantorel_test
