#pragma once
// A folder opened once, whose entries are then listed, looked at and removed
// relative to it, so that a clean-up never follows a link: a link at the
// folder's own name is refused instead of entered, an entry is read as what
// it is (a link as a link), and removing a link removes the link alone.
// Whatever is put at the folder's name after the opening is not reached.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/fs/regular_file.h"
#include "core/platform/unique_fd.h"

namespace launcher_core {

class OpenedFolder {
 public:
  // Io when the path is no folder, or, unless `last` says otherwise, when
  // its last name is a symbolic link. Folders on the way are followed.
  static Result<OpenedFolder> open(const std::filesystem::path& path, LastLink last = LastLink::Refused);

  // The names of the entries, "." and ".." left out, in listing order. A
  // folder that cannot be read gives those read so far.
  std::vector<std::string> names() const;

  // The entry's own metadata (a link's, not its target's); none when it is
  // gone or `name` is not a plain name (plain_name).
  std::optional<struct stat> entry_status(const std::string& name) const;

  // Removes an entry that is not a folder. A folder, and a name that is not
  // plain, are refused (Io).
  Status remove(const std::string& name) const;

  // The entry as a path for code that works on paths: reached through this
  // process's link to the open folder (StagedFile::kDescriptorLinks), so it
  // names the entry of this folder whatever has been put at the folder's
  // name since. `name` is a plain name. Good while this object lives.
  std::filesystem::path entry_path(const std::string& name) const;

 private:
  explicit OpenedFolder(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

}  // namespace launcher_core
