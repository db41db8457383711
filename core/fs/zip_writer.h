#pragma once
// Writing a ZIP archive. Every entry is written the same way: Deflate at
// level 6, dated 1980-01-01 00:00:00 and marked as a Unix regular file
// rw-r--r--, so the same files always make the same archive, whoever writes
// it and whenever. File entries are read from disk while the archive is
// written, never held in memory whole.
//
// No entry tells the library its size before it is compressed, so the
// library gives every local header the ZIP64 extra field: an entry may then
// grow past 4 GiB while it is written, which a file that changes on disk, or
// a very large world, can do.

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"

typedef struct zip zip_t;

namespace launcher_core {

class ZipWriter {
 public:
  // Nothing is written before finish(), which writes a temporary file beside
  // the target and renames it onto the target. Io when the target's folder
  // cannot take the archive.
  static Result<ZipWriter> create(const std::filesystem::path& target);
  // The archive goes straight into this file, created or truncated now (mode
  // 0666 less the umask) and filled by finish(); no other file is made. The
  // file is the caller's: after a failed finish() it holds a partial archive
  // to remove. A link at the path is refused (Io) rather than written through.
  static Result<ZipWriter> create_in(const std::filesystem::path& file);

  // finish() stops between two reads of an entry once a stop is requested,
  // and fails with Cancelled.
  void stop_on(std::stop_token stop);

  // An entry holding the content of the file `relative` below the folder
  // `root`, opened with open_regular_file_beneath when the archive is
  // written: a link, a pipe or a device met on the way fails the write with
  // that open's Io error. The name must be a relative "/"-separated path that
  // passes safe_relative_path (else its Data error), so every archive
  // written here is one the reader extracts.
  Status add_file(std::string_view name, const std::filesystem::path& root,
                  const std::filesystem::path& relative);
  // An entry holding these bytes, under the same rule for the name.
  Status add_bytes(std::string_view name, std::string bytes);

  // Writes the archive. Io when a source file or the archive cannot be read
  // or written, Data when the library refuses the archive for a reason of
  // its own, Cancelled after a stop.
  Status finish();

  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) = delete;
  ~ZipWriter();

 private:
  struct Discarder {
    void operator()(zip_t* archive) const;
  };
  struct EntrySource;
  explicit ZipWriter(zip_t* archive);
  Status add_source(std::string_view name, std::unique_ptr<EntrySource> source);
  // Gives the entry just added the fixed options.
  Status added(long long index);

  // Shared with the entry sources, which the library reads only in finish().
  struct Shared {
    std::stop_token stop;
    // The first source file that could not be opened, and why.
    std::optional<LauncherError> failure;
  };

  std::unique_ptr<zip_t, Discarder> archive_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace launcher_core
