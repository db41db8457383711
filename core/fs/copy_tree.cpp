/*
 * Copies a tree depth first, one folder level per call, and hands the first error straight up
 * through the recursion.
 */
#include "core/fs/copy_tree.h"

namespace launcher_core {

namespace fs = std::filesystem;

Status copy_tree(const fs::path& from, const fs::path& to, const SkipName& skip_top_level) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) return fail_io(ec);
  fs::directory_iterator it(from, ec);
  if (ec) return fail_io(ec);
  for (const fs::directory_iterator end; it != end;) {
    const fs::path name = it->path().filename();
    if (!skip_top_level || !skip_top_level(name.native())) {
      // The status is the entry's own, so a link is neither file nor folder here and falls through
      // both branches.
      const fs::file_status status = it->symlink_status(ec);
      if (ec) return fail_io(ec);
      if (fs::is_regular_file(status)) {
        fs::copy_file(it->path(), to / name, fs::copy_options::overwrite_existing, ec);
        if (ec) return fail_io(ec);
      } else if (fs::is_directory(status)) {
        // No filter is passed down, so a skipped name is still copied when it appears deeper.
        LC_TRY(copy_tree(it->path(), to / name));
      }
    }
    it.increment(ec);
    if (ec) return fail_io(ec);
  }
  return {};
}

}  // namespace launcher_core
