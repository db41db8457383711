/*
 * Builds slash-separated entry names from path components and derives the archive's temporary path
 * from its target.
 */
#include "core/modpacks/export_paths.h"

#include "core/text/utf8.h"

namespace launcher_core {

std::string relative_slash_path(const std::filesystem::path& path) {
  std::string out;
  for (const auto& component : path) {
    if (!out.empty()) out += '/';
    out += utf8_lossy(component.native());
  }
  return out;
}

std::filesystem::path pack_temporary_path(const std::filesystem::path& target) {
  std::filesystem::path temporary = target;
  // replace_extension puts in the leading dot itself.
  temporary.replace_extension("mrpack.part");
  return temporary;
}

}  // namespace launcher_core
