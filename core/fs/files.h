#pragma once
// Whole-file reads and writes, and the per-path locks that keep writers of one
// file apart.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

namespace fs = std::filesystem;

// Whole file as bytes.
Result<std::string> read_file(const fs::path& path);

// Writes all the bytes to an open file, continuing after short and
// interrupted writes.
Status write_all(int fd, std::string_view bytes);

// Writes bytes to path (created or truncated), no rename.
Status write_file(const fs::path& path, std::string_view bytes);

// The temporary name used while saving: the extension replaced by "json.tmp".
fs::path json_temp_path(const fs::path& target);

// How a whole-file save reaches the disk. The player's own records are flushed
// before the rename and their folder after it, so that a power loss leaves the
// old file or the new one, never an empty one. A document fetched again when
// it is lost skips that cost.
enum class Flush { Durable, Skipped };

// Writes bytes to `temp` (created or truncated) and renames it onto `target`.
// Any failure removes the temporary file again; the target stays as it was.
Status replace_file(const fs::path& target, const fs::path& temp, std::string_view bytes, Flush flush);

// Flushes a folder's entries (names made, renamed or removed) to the disk.
Status sync_folder(const fs::path& folder);

// Flushes the bytes of a file written by other means (a download, say) to
// the disk; a link at its name is refused.
Status sync_file(const fs::path& file);

// Saves a whole JSON file: parent folders created, two-space pretty JSON with
// no final newline, written beside the target and renamed onto it. Saves of
// one path within the process never overlap.
Status write_json_atomic(const fs::path& path, const nlohmann::ordered_json& value,
                         Flush flush = Flush::Durable);
Status write_json_atomic(const fs::path& path, const nlohmann::json& value, Flush flush = Flush::Durable);

// Holds the process-wide lock of one file for a whole load-change-save. The
// lock is recursive, so write_json_atomic may be called while holding it.
class PathLock {
 public:
  explicit PathLock(const fs::path& path);
  PathLock(const PathLock&) = delete;
  PathLock& operator=(const PathLock&) = delete;

 private:
  std::shared_ptr<std::recursive_mutex> mutex_;
  std::unique_lock<std::recursive_mutex> lock_;
};

// Pretty JSON with two spaces, invalid UTF-8 replaced.
std::string pretty_json(const nlohmann::ordered_json& value);
std::string pretty_json(const nlohmann::json& value);
// Compact JSON, invalid UTF-8 replaced.
std::string compact_json(const nlohmann::ordered_json& value);
std::string compact_json(const nlohmann::json& value);

// Seconds since 1970 from the real-time clock; 0 before that.
std::uint64_t unix_now();

// Creates the folder with every missing parent (mode 0777 before the umask); Io on failure.
Status create_folders(const fs::path& folder);

// True when the path's metadata can be read, links followed: a file counts
// as well as a folder, a dangling link does not.
bool path_exists(const fs::path& path);

// True when the entry itself is there, links not followed: a dangling link counts.
bool entry_exists(const fs::path& path);

// Bytes of a file or, recursively, a folder, links not followed; never fails.
std::uint64_t folder_size(const fs::path& path);

}  // namespace launcher_core
