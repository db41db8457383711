#include "core/instances/capture_paths.h"

#include <sys/stat.h>

#include <string>

#include "core/fs/paths.h"

namespace launcher_core {

namespace fs = std::filesystem;

// No character outside ASCII lower-cases into ".", "p", "n" or "g", so
// comparing the last four bytes without ASCII case is the same test as
// lower-casing the whole name.
bool is_png_name(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  static constexpr std::string_view kPng = ".png";
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
    if (c != kPng[i]) return false;
  }
  return true;
}

Result<fs::path> album_dir(const fs::path& data, std::string_view album) {
  LC_TRY_ASSIGN(const fs::path instance, instance_dir(data, album));
  struct stat st {};
  if (::stat(instance.c_str(), &st) == 0) return screenshots_dir(data, album);
  return captures_dir(data, album);
}

Result<fs::path> capture_path(const fs::path& data, std::string_view album, std::string_view file) {
  LC_TRY_ASSIGN(const fs::path dir, album_dir(data, album));
  LC_TRY(safe_segment(file));
  const fs::path path = dir / std::string(file);
  struct stat st {};
  if (!is_png_name(file) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return fail(ErrorKind::NotFound, std::string(file));
  }
  return path;
}

}  // namespace launcher_core
