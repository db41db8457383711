#pragma once
// Deleting everything in a folder except a set of paths to keep. Failures to
// list, read or delete are passed over: what stays is simply not counted.

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <unordered_set>

namespace launcher_core {

struct PathHash {
  std::size_t operator()(const std::filesystem::path& path) const {
    return std::filesystem::hash_value(path);
  }
};
using PathSet = std::unordered_set<std::filesystem::path, PathHash>;

// Walks the whole tree without following links: every file, link or special
// file not kept is deleted, and folders left empty are removed. The folder
// itself stays. Gives the bytes deleted. A stop ends the walk where it is.
std::uint64_t prune_tree(const std::filesystem::path& folder, const PathSet& keep, std::stop_token stop = {});

// Removes every direct entry not kept, a folder with everything under it.
// Gives the bytes of the entries removed whole.
std::uint64_t prune_entries(const std::filesystem::path& folder, const PathSet& keep,
                            std::stop_token stop = {});

}  // namespace launcher_core
