#include "core/modpacks/copy_overrides.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/content/excluded_names.h"
#include "core/fs/copy_tree.h"
#include "core/fs/paths.h"
#include "core/modpacks/pack_archive.h"

namespace launcher_core {

namespace {

namespace fs = std::filesystem;

Status unpack_prefix(const PackArchive& archive, const std::string& prefix, const fs::path& game,
                     std::stop_token stop) {
  for (std::uint64_t i = 0; i < archive.entry_count(); ++i) {
    if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
    LC_TRY_ASSIGN(const std::string stored, archive.entry_name(i));
    std::string name = stored;
    std::ranges::replace(name, '\\', '/');
    if (!name.starts_with(prefix)) continue;
    if (stored.ends_with('/') || stored.ends_with('\\') || name == prefix) continue;  // folder entries
    const std::string rest = name.substr(prefix.size());
    if (is_excluded_name(rest.substr(0, rest.find('/')))) continue;
    LC_TRY_ASSIGN(const fs::path relative, safe_relative_path(rest));
    const fs::path target = game / relative;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail_io(ec);
    LC_TRY(archive.extract_to(i, target));
  }
  return {};
}

Status unpack_archive(const ArchiveOverrides& source, const fs::path& game, std::stop_token stop) {
  auto opened = PackArchive::open(source.path);
  if (!opened) return fail(std::move(opened).error());
  for (const std::string& prefix : source.prefixes) LC_TRY(unpack_prefix(*opened, prefix, game, stop));
  return {};
}

}  // namespace

Status copy_overrides(const OverrideSource& source, const fs::path& game, std::stop_token stop) {
  if (const auto* folder = std::get_if<FolderOverrides>(&source)) return copy_tree(folder->path, game, true);
  return unpack_archive(std::get<ArchiveOverrides>(source), game, stop);
}

}  // namespace launcher_core
