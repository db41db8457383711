/*
 * Turns a folder tree into a map sorted by path, so that the maps taken before and after a change
 * can be compared directly.
 */
#include "tests/support/folder_contents.h"

#include "tests/support/temp_dir.h"

namespace vantorel_test {

namespace fs = std::filesystem;

std::map<std::string, std::string> folder_contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = fs::relative(it->path(), folder).string();
    // The link check comes first because is_directory follows links: a link to a folder would
    // otherwise be recorded as a folder.
    if (it->is_symlink()) {
      contents[name] = "link:" + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      contents[name] = "folder";
    } else {
      contents[name] = "file:" + read_text(it->path());
    }
  }
  return contents;
}

}  // namespace vantorel_test
