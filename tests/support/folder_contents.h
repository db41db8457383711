#pragma once
// Everything under a folder, read without following links, so that a test
// can check that a change left a folder byte for byte as it was.

#include <filesystem>
#include <map>
#include <string>

namespace vantorel_test {

// Each entry's path relative to the folder, with what it is: "file:" and its
// bytes, "link:" and where it points, or "folder".
std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder);

}  // namespace vantorel_test
