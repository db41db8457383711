#include "core/fs/opened_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/fs/staged_file.h"

namespace launcher_core {

Result<OpenedFolder> OpenedFolder::open(const std::filesystem::path& path, LastLink last) {
  const int no_follow = last == LastLink::Refused ? O_NOFOLLOW : 0;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | no_follow));
  if (!fd) {
    // A link (ELOOP) or a file (ENOTDIR) where a folder belongs.
    if (errno == ELOOP || errno == ENOTDIR)
      return fail(LauncherError::io_message("not a folder: " + path.string()));
    return fail_errno(errno);
  }
  return OpenedFolder(std::move(fd));
}

std::vector<std::string> OpenedFolder::names() const {
  std::vector<std::string> names;
  // A descriptor of its own, so the listing starts at the beginning each time
  // and closing it leaves this one open.
  const int listed = ::openat(fd_.get(), ".", O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (listed < 0) return names;
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

namespace {

// Only a plain name stays in the folder: one with a "/" would walk on,
// following what links it meets.
Status require_plain(const std::string& name) {
  if (!plain_name(name)) return fail(LauncherError::io_message("not a name in the folder: " + name));
  return {};
}

}  // namespace

std::optional<struct stat> OpenedFolder::entry_status(const std::string& name) const {
  if (!plain_name(name)) return std::nullopt;
  struct stat info {};
  if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

Status OpenedFolder::remove(const std::string& name) const {
  LC_TRY(require_plain(name));
  if (::unlinkat(fd_.get(), name.c_str(), 0) != 0) return fail_errno(errno);
  return {};
}

std::filesystem::path OpenedFolder::entry_path(const std::string& name) const {
  return std::filesystem::path(StagedFile::kDescriptorLinks) / std::to_string(fd_.get()) / name;
}

}  // namespace launcher_core
