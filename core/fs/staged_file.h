#pragma once
// A file that is written first and takes its final name only when committed,
// so a reader of the final name never sees it half-written or unchecked.
//
// Where the file system allows it, and the process can see its open files as
// links (/proc/self/fd), the file is written with no name at all and linked in
// on commit: nothing is left behind by an interrupted run, and each file costs
// one change of its folder instead of two. Elsewhere it is written as
// "<target>.part" (truncated if it is there) and renamed onto the target.
// Either way a "<target>.part" of an earlier run is gone once the target is
// committed, and a file that is never committed leaves nothing behind, unless
// the process is killed while writing it.

#include <filesystem>
#include <string>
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

  // Where this process's open files appear as links named by their numbers;
  // a file without a name can be given one only through its link there.
  static constexpr std::string_view kDescriptorLinks = "/proc/self/fd";

  // Opens the file for `target`, whose folder must exist (mode 0666, umask
  // applies). An unnamed file is staged as ".part" when its link cannot be
  // found under `descriptor_links`.
  static Result<StagedFile> create(const std::filesystem::path& target, Staging staging = Staging::Unnamed,
                                   std::string_view descriptor_links = kDescriptorLinks);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Drops the file unless it was committed: every way out of a failed write,
  // a full disk's too, leaves no ".part" file taking room.
  ~StagedFile();

  Status write(std::string_view bytes);
  // Gives the file its final name, replacing any file there.
  Status commit();
  // Drops the written file.
  Status discard();

 private:
  StagedFile(std::filesystem::path target, int fd, std::string link, bool part_made);
  bool named() const { return link_.empty(); }
  Status close_file();

  std::filesystem::path target_;
  int fd_;
  // The link through which the unnamed file gets its name; empty for a file
  // written as "<target>.part".
  std::string link_;
  // A "<target>.part" of this file is on the disk.
  bool part_made_;
};

}  // namespace launcher_core
