#include "core/instances/capture_paths.h"

#include <sys/stat.h>

#include <string>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/text/ascii.h"

namespace launcher_core {

namespace fs = std::filesystem;

// No character outside ASCII lower-cases into ".", "p", "n" or "g", so
// comparing the last four bytes without ASCII case is the same test as
// lower-casing the whole name.
bool is_png_name(std::string_view name) {
  return name.size() >= 4 && ascii_iequals(name.substr(name.size() - 4), ".png");
}

Result<fs::path> album_dir(const fs::path& data, std::string_view album) {
  LC_TRY_ASSIGN(const fs::path instance, instance_dir(data, album));
  if (path_exists(instance)) return screenshots_dir(data, album);
  return captures_dir(data, album);
}

Result<fs::path> capture_path(const fs::path& data, std::string_view album, std::string_view file) {
  LC_TRY_ASSIGN(const fs::path dir, album_dir(data, album));
  LC_TRY(safe_segment(file));
  const fs::path path = dir / std::string(file);
  // Only a file of the folder itself: a link could lead anywhere on the disk.
  struct stat st {};
  if (!is_png_name(file) || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return fail(ErrorKind::NotFound, std::string(file));
  }
  return path;
}

}  // namespace launcher_core
