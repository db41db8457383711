#pragma once
// The benchmark's files: deterministic bytes that the server and the clients
// derive alike, so every fetched file can be checked against its digest.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/download_item.h"

namespace bench {

struct FileSet {
  std::string name;  // also the address folder
  std::size_t count;
  std::size_t size;  // of every file, unless `sizes` lists each file's own
  std::vector<std::size_t> sizes = {};

  std::size_t size_of(std::size_t index) const { return sizes.empty() ? size : sizes[index]; }
  std::uint64_t total_bytes() const;
};

inline const FileSet kSmallFiles{"small", 2000, 16 * 1024};
inline const FileSet kLargeFiles{"large", 20, 20 * 1024 * 1024};
// The many small files of an installation, fetched over TLS.
inline const FileSet kManyFiles{"many", 4000, 16 * 1024};
// The objects of an installation as a real asset index sizes them: the 1,120
// sizes of a vendor index, repeated up to 4,000 files.
const FileSet& asset_mix_files();

// The bytes every file is cut from.
std::string_view corpus();
// File `index` of the set.
std::string_view file_bytes(const FileSet& set, std::size_t index);
// "/<set>/<index>"
std::string file_address(const FileSet& set, std::size_t index);

// Where the files of a set go: all in one folder, or spread over 256 folders
// by the first two hexadecimal digits of their number, as the asset store
// spreads its objects.
enum class Layout { OneFolder, AssetFolders };

// The set as download items under `dest`, with SHA-1 digests.
std::vector<launcher_core::DownloadItem> set_items(const FileSet& set, const std::string& base,
                                                   const std::filesystem::path& dest,
                                                   Layout layout = Layout::OneFolder);

// A list of items, one a line: size, digest, address, path, tab-separated.
void write_manifest(const std::filesystem::path& file, const std::vector<launcher_core::DownloadItem>& items);
std::vector<launcher_core::DownloadItem> read_manifest(const std::filesystem::path& file);

}  // namespace bench
