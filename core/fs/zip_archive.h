#pragma once
// Reading a ZIP archive: entries by their exact name or position, a whole
// entry read into memory under a size limit, an entry streamed to a sink, and
// an entry extracted under a folder. Every archive of the program is read
// here, so the checks against hostile archives live in one place:
//
// - an entry is read only while its bytes agree with the size the archive
//   declares for it (the reader library does not check this), so an entry
//   cannot inflate past its declared size, and a limit checked against the
//   declared size refuses a huge entry before anything is read;
// - an extracted entry's path goes through safe_relative_path, and the file
//   takes its name only once every byte has been read and its CRC-32 checked,
//   so a damaged entry never leaves a file that looks complete;
// - extraction never makes a link, and replaces a link at the target instead
//   of writing through it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

typedef struct zip zip_t;

namespace launcher_core {

// The default bound of an entry read whole into memory: documents such as a
// pack's index or an installer's profile are far smaller.
inline constexpr std::uint64_t kTextEntryLimit = 16 * 1024 * 1024;

struct ArchiveEntry {
  std::uint64_t index = 0;
  // As stored; a NUL byte in a stored name reads as a space, never as its end.
  std::string name;
  // The uncompressed size the archive declares.
  std::uint64_t size = 0;
  // Stored as a Unix symbolic link; extracted, it is a plain file of its bytes.
  bool link = false;
  bool folder() const { return name.ends_with('/'); }
};

class ZipArchive {
 public:
  // Io when the file cannot be opened, Data with the reader's message when it
  // is no readable archive.
  static Result<ZipArchive> open(const std::filesystem::path& path);

  // Every entry in archive order; Data when an entry's header cannot be read.
  Result<std::vector<ArchiveEntry>> entries() const;
  Result<std::vector<std::string>> entry_names() const;
  // The first entry of exactly this name in archive order: Data "specified
  // file not found in archive" when there is none.
  Result<ArchiveEntry> find(std::string_view name) const;

  // The whole uncompressed content of the first entry of this name. Io "the
  // archive entry is too large" when its declared size exceeds the limit,
  // before anything is read; otherwise as read_stream.
  Result<std::string> read_entry(std::string_view name, std::uint64_t limit = kTextEntryLimit) const;
  // read_entry, and Io "stream did not contain valid UTF-8" unless the bytes are UTF-8.
  Result<std::string> read_text(std::string_view name, std::uint64_t limit = kTextEntryLimit) const;

  using Sink = std::function<Status(std::string_view)>;
  // Hands the entry's bytes to the sink piece by piece. Data with the
  // reader's message when the entry cannot be opened (an unsupported method,
  // say); Io "Invalid checksum" for a CRC-32 mismatch, found when the last
  // piece has been read; Io "the archive entry does not match its declared
  // size" when it inflates past that size or ends before it; Io with the
  // reader's message for any other damage.
  Status read_stream(const ArchiveEntry& entry, const Sink& sink) const;

  // The entry's content written to base/relative, where relative is a
  // "/"-separated path checked with safe_relative_path (its Data error comes
  // before anything is written). Missing folders are made; a failure leaves
  // whatever was at the target as it was.
  Status extract(const ArchiveEntry& entry, const std::filesystem::path& base,
                 std::string_view relative) const;

 private:
  struct Closer {
    void operator()(zip_t* archive) const;
  };
  explicit ZipArchive(zip_t* archive) : archive_(archive) {}
  std::unique_ptr<zip_t, Closer> archive_;
};

}  // namespace launcher_core
