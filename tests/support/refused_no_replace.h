#pragma once
// Makes this process's file systems behave like those (NFS, CIFS, some FUSE
// ones) that refuse the kernel's no-replace rename, and optionally hard links
// too, for as long as the object lives. It replaces the C library's
// renameat2 and link within the test program.

namespace vantorel_test {

class NoReplaceRefused {
 public:
  // `error` is what renameat2 answers for RENAME_NOREPLACE (EINVAL, ENOSYS or
  // EOPNOTSUPP); `hard_links` false makes link(2) answer EPERM as well.
  explicit NoReplaceRefused(int error, bool hard_links = true);
  ~NoReplaceRefused();
  NoReplaceRefused(const NoReplaceRefused&) = delete;
  NoReplaceRefused& operator=(const NoReplaceRefused&) = delete;
};

}  // namespace vantorel_test
