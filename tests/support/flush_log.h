#pragma once
// Records which files and folders this process flushes to the disk, in order,
// for as long as the object lives. It replaces the C library's fsync within
// the test program; every call still reaches the kernel.

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace vantorel_test {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file or folder at the path, links not followed.
FileIdentity identity_of(const std::filesystem::path& path);

class FlushLog {
 public:
  FlushLog();
  ~FlushLog();
  FlushLog(const FlushLog&) = delete;
  FlushLog& operator=(const FlushLog&) = delete;

  // Where the file was first flushed among all flushes so far, or none.
  std::optional<std::size_t> first_flush_of(const FileIdentity& file) const;
};

}  // namespace vantorel_test
