#include "core/install/natives.h"

#include "core/fs/paths.h"
#include "core/fs/zip_archive.h"
#include "core/install/library_files.h"
#include "core/minecraft/rules.h"

namespace launcher_core::install {

namespace fs = std::filesystem;

namespace {

bool has_length(const fs::path& path, std::uint64_t length) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return !ec && size == length;
}

// Each file takes its name only after its CRC-32 was checked, so a damaged
// entry never leaves a file of the right length that a later run would keep.
Status extract_jar(const fs::path& jar, const fs::path& natives_dir, bool repair) {
  LC_TRY_ASSIGN(const ZipArchive archive, ZipArchive::open(jar));
  LC_TRY_ASSIGN(const std::vector<ArchiveEntry> entries, archive.entries());
  for (const ArchiveEntry& entry : entries) {
    const auto name = native_file_name(entry.name);
    if (!name) continue;
    if (!repair && has_length(natives_dir / *name, entry.size)) continue;
    LC_TRY(archive.extract(entry, natives_dir, *name));
  }
  return {};
}

bool ends_with_so(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const auto extension = name.substr(dot + 1);
  return extension.size() == 2 && (extension[0] == 's' || extension[0] == 'S') &&
         (extension[1] == 'o' || extension[1] == 'O');
}

}  // namespace

std::optional<std::string> native_file_name(std::string_view entry_name) {
  // Names that would leave the archive's own tree (absolute, "..", NUL, and
  // every other text the path check refuses) are never unpacked.
  if (entry_name.empty() || entry_name.front() == '/' || entry_name.back() == '/') return std::nullopt;
  const auto relative = safe_relative_path(entry_name);
  if (!relative) return std::nullopt;
  const std::string last = relative->filename().string();
  if (last.empty() || !ends_with_so(last)) return std::nullopt;
  return last;
}

Status extract_natives(const fs::path& data_dir, const minecraft::Version& version,
                       const fs::path& natives_dir, bool repair) {
  std::error_code ec;
  fs::create_directories(natives_dir, ec);
  if (ec) return fail_io(ec);
  for (const auto& library : version.libraries) {
    if (!minecraft::library_applies(library)) continue;
    const auto* natives = minecraft::natives_artifact(library);
    if (natives == nullptr || !natives->path) continue;
    LC_TRY_ASSIGN(const fs::path jar, library_file(data_dir, *natives->path));
    LC_TRY(extract_jar(jar, natives_dir, repair));
  }
  return {};
}

}  // namespace launcher_core::install
