#pragma once
// Writing a ZIP archive. Every entry is written the same way: Deflate at
// level 6, dated 1980-01-01 00:00:00 and marked as a Unix regular file
// rw-r--r--, so the same files always make the same archive, whoever writes
// it and whenever. File entries are read from disk while the archive is
// written, never held in memory whole.

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"

typedef struct zip zip_t;

namespace launcher_core {

class ZipWriter {
 public:
  // Nothing is written before finish(). Io when the target's folder cannot take the archive.
  static Result<ZipWriter> create(const std::filesystem::path& target);

  // An entry holding the file's content. The name must be a relative
  // "/"-separated path that passes safe_relative_path (else its Data error),
  // so every archive written here is one the reader extracts.
  Status add_file(std::string_view name, const std::filesystem::path& source);
  // An entry holding these bytes, under the same rule for the name.
  Status add_bytes(std::string_view name, std::string bytes);

  // Writes the archive to a temporary file beside the target and renames it
  // onto the target, so a failure leaves the target as it was. Io on failure
  // (a source file that cannot be read included).
  Status finish();

 private:
  struct Discarder {
    void operator()(zip_t* archive) const;
  };
  explicit ZipWriter(zip_t* archive) : archive_(archive) {}
  // Gives the entry just added the fixed options.
  Status added(long long index);

  std::unique_ptr<zip_t, Discarder> archive_;
  // The library reads added bytes only when the archive is written.
  std::deque<std::string> buffers_;
};

}  // namespace launcher_core
