#pragma once
// A file that is written first and takes its final name only when committed,
// so a reader of the final name never sees it half-written or unchecked.
//
// Where the file system allows it the file is written with no name at all and
// linked in on commit: nothing is left behind by an interrupted run, and each
// file costs one change of its folder instead of two. Elsewhere it is written
// as "<target>.part" (truncated if it is there) and renamed onto the target.

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// The target with ".part" appended to its whole file name.
std::filesystem::path part_path(const std::filesystem::path& target);

class StagedFile {
 public:
  enum class Staging {
    // Without a name where the file system allows it, else as ".part".
    Unnamed,
    // Always as "<target>.part".
    Named,
  };

  // Opens the file for `target`, whose folder must exist (mode 0666, umask applies).
  static Result<StagedFile> create(const std::filesystem::path& target, Staging staging = Staging::Unnamed);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Closes without committing; a ".part" file stays for the next run to reuse.
  ~StagedFile();

  Status write(std::string_view bytes);
  // Gives the file its final name, replacing any file there.
  Status commit();
  // Drops the written file.
  Status discard();

 private:
  StagedFile(std::filesystem::path target, int fd, bool named);
  Status close_file();

  std::filesystem::path target_;
  int fd_;
  // Written as "<target>.part" rather than without a name.
  bool named_;
};

}  // namespace launcher_core
