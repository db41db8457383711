#pragma once
// Archives made by the tests themselves: installers, processor jars and
// damaged archives.

#include <filesystem>
#include <string>
#include <vector>

namespace vantorel_test {

struct ZipEntry {
  std::string name;  // a name ending in "/" is a folder entry
  std::string content;
  bool stored = false;  // kept uncompressed, so the test can find its bytes
  bool link = false;    // marked as a Unix symbolic link whose target is the content
};

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// Changes one byte of a stored entry's content in place, so that the archive
// still opens but the entry's CRC-32 no longer matches.
void damage_stored_content(const std::filesystem::path& path, const std::string& content);

}  // namespace vantorel_test
