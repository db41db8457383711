#pragma once
// Pack archives and other launchers' folders built by the tests.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vantorel_test {

// Entries in archive order; a name ending in "/" is stored as a folder entry.
using PackEntries = std::vector<std::pair<std::string, std::string>>;

void write_pack(const std::filesystem::path& path, const PackEntries& entries);

// Runs SQL statements on a new SQLite database file.
void write_database(const std::filesystem::path& path, const std::string& sql);

std::string real_text(const std::string& relative);

}  // namespace vantorel_test
