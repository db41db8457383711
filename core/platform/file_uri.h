#pragma once
// Folders reach the desktop's file manager as file: addresses.

#include <filesystem>
#include <string>

namespace launcher_core {

// The file: address of an absolute path, every byte outside the unreserved
// characters and "/" percent-encoded.
std::string file_uri(const std::filesystem::path& path);

}  // namespace launcher_core
