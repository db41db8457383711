/*
 * Deletes what is not in the keep set and adds up the bytes freed. Paths are matched as spelled,
 * so the set must hold them built from the same `folder` prefix.
 */
#include "core/fs/prune.h"

#include <sys/stat.h>

#include "core/fs/files.h"

namespace launcher_core {

namespace fs = std::filesystem;

namespace {

// The list is complete before any deletion, so removing entries cannot disturb the iteration.
std::vector<fs::path> list_entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(it->path());
  }
  return entries;
}

}  // namespace

std::uint64_t prune_tree(const fs::path& folder, const PathSet& keep, std::stop_token stop) {
  std::uint64_t freed = 0;
  for (const fs::path& path : list_entries(folder)) {
    if (stop.stop_requested()) break;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::error_code ec;
    if (S_ISDIR(st.st_mode)) {
      freed += prune_tree(path, keep, stop);
      // The keep set is not asked about folders here: a kept but empty one is removed.
      fs::remove(path, ec);  // only an emptied folder goes
      continue;
    }
    if (keep.contains(path)) continue;
    if (fs::remove(path, ec) && !ec) freed += static_cast<std::uint64_t>(st.st_size);
  }
  return freed;
}

std::uint64_t prune_entries(const fs::path& folder, const PathSet& keep, std::stop_token stop) {
  std::uint64_t freed = 0;
  for (const fs::path& path : list_entries(folder)) {
    if (stop.stop_requested()) break;
    if (keep.contains(path)) continue;
    // Measured first, as nothing is left to measure afterwards.
    const std::uint64_t size = folder_size(path);
    std::error_code ec;
    if (fs::is_directory(fs::status(path, ec))) {
      // A link to a folder also comes here; remove_all follows no links and takes only the link.
      fs::remove_all(path, ec);
    } else {
      fs::remove(path, ec);
    }
    if (!ec) freed += size;
  }
  return freed;
}

}  // namespace launcher_core
