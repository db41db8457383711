#include "core/fs/rename_no_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/fs/change_steps.h"

namespace launcher_core {

namespace fs = std::filesystem;

namespace {

// EINVAL: this file system has no such rename; ENOSYS: neither has the
// kernel; EOPNOTSUPP: a file system that says so.
bool no_replace_refused(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

bool hard_links_refused(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

// True when both names are one file that is not a folder.
bool one_file(const fs::path& a, const fs::path& b) {
  struct stat first {};
  struct stat second {};
  return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && !S_ISDIR(first.st_mode) &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// `to` was taken: by the moved file itself when a move was cut short after
// its link, and then dropping the old name finishes that move.
Status taken(const fs::path& from, const fs::path& to) {
  if (!one_file(from, to)) return fail_errno(EEXIST);
  if (::unlink(from.c_str()) != 0) return fail_errno(errno);
  return {};
}

// The file has both names; the old one goes, unless another move of the
// same file has finished this one already.
Status drop_old_name(const fs::path& from, const fs::path& to) {
  if (::unlink(from.c_str()) == 0 || errno == ENOENT) return {};
  const int err = errno;
  ::unlink(to.c_str());
  return fail_errno(err);
}

Status rename_once_free(const fs::path& from, const fs::path& to) {
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return taken(from, to);
  if (errno != ENOENT) return fail_errno(errno);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    // A folder that appeared meanwhile and holds something stays; the name was taken.
    return fail_errno(errno == ENOTEMPTY ? EEXIST : errno);
  }
  return {};
}

}  // namespace

Status rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  if (err == EEXIST) return taken(from, to);
  if (no_replace_refused(err)) return rename_no_replace_emulated(from, to);
  return fail_errno(err);
}

Status rename_no_replace_emulated(const fs::path& from, const fs::path& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return fail_errno(errno);
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      change_step("linked");
      return drop_old_name(from, to);
    }
    const int err = errno;
    if (err == EEXIST) return taken(from, to);
    if (!hard_links_refused(err)) return fail_errno(err);
  }
  return rename_once_free(from, to);
}

}  // namespace launcher_core
