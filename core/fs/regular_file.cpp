#include "core/fs/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <iterator>
#include <utility>

namespace launcher_core {

namespace {

BeneathOpenHook& beneath_open_hook() {
  static BeneathOpenHook hook;
  return hook;
}

LauncherError not_regular(const std::filesystem::path& shown) {
  return LauncherError::io_message("not a regular file: " + shown.string());
}

// Opens `name` in the folder `folder` (or the working folder) without ever
// waiting: a pipe opens at once with O_NONBLOCK and is then refused by its
// type. `shown` is the path an error names.
Result<RegularFile> open_regular_at(int folder, const char* name, int flags,
                                    const std::filesystem::path& shown) {
  UniqueFd fd(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags));
  if (!fd) {
    if (errno == ELOOP && (flags & O_NOFOLLOW) != 0) return fail(not_regular(shown));
    return fail_errno(errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail_errno(errno);
  if (!S_ISREG(info.st_mode)) return fail(not_regular(shown));
  // Back to blocking reads; a regular file never waited anyway.
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status >= 0) (void)::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
  return RegularFile{std::move(fd), static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace

bool plain_name(const std::filesystem::path& name) {
  return !name.empty() && name != "." && name != ".." && name.native().find('/') == std::string::npos;
}

Result<RegularFile> open_regular_file(const std::filesystem::path& path, LastLink last) {
  return open_regular_at(AT_FDCWD, path.c_str(), last == LastLink::Refused ? O_NOFOLLOW : 0, path);
}

Result<RegularFile> open_regular_file_beneath(const std::filesystem::path& root,
                                              const std::filesystem::path& relative) {
  if (const BeneathOpenHook& hook = beneath_open_hook()) hook(root, relative);
  const std::filesystem::path shown = root / relative;
  if (relative.empty() || relative.has_root_path()) return fail(not_regular(shown));
  UniqueFd folder(::open(root.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  if (!folder) return fail_errno(errno);
  std::filesystem::path reached = root;
  auto name = relative.begin();
  for (auto next = std::next(name); next != relative.end(); name = next++) {
    if (!plain_name(*name)) return fail(not_regular(shown));
    reached /= *name;
    UniqueFd inner(::openat(folder.get(), name->c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW));
    if (!inner) {
      // A link or a file where the walk saw a folder.
      if (errno == ELOOP || errno == ENOTDIR)
        return fail(LauncherError::io_message("not a folder: " + reached.string()));
      return fail_errno(errno);
    }
    folder = std::move(inner);
  }
  if (!plain_name(*name)) return fail(not_regular(shown));
  return open_regular_at(folder.get(), name->c_str(), O_NOFOLLOW, shown);
}

void set_beneath_open_hook(BeneathOpenHook hook) {
  beneath_open_hook() = std::move(hook);
}

}  // namespace launcher_core
