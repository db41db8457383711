/*
 * Fills the game folder from either kind of override source. A folder goes through copy_tree; an
 * archive is opened once and its entry list is walked again for each prefix, so the order of the
 * prefixes, not that of the archive, decides what is written last.
 */
#include "core/modpacks/copy_overrides.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/content/excluded_names.h"
#include "core/fs/copy_tree.h"
#include "core/fs/zip_archive.h"

namespace launcher_core {

namespace {

namespace fs = std::filesystem;

Status unpack_prefix(const ZipArchive& archive, const std::vector<ArchiveEntry>& entries,
                     const std::string& prefix, const fs::path& game, std::stop_token stop) {
  for (const ArchiveEntry& entry : entries) {
    if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
    const std::string& stored = entry.name;
    // The converted copy serves for matching and for the target path, while extract still gets the
    // entry as the archive stores it.
    std::string name = stored;
    std::ranges::replace(name, '\\', '/');
    if (!name.starts_with(prefix)) continue;
    if (stored.ends_with('/') || stored.ends_with('\\') || name == prefix) continue;  // folder entries
    const std::string rest = name.substr(prefix.size());
    // Only the first component is tested: with the prefix "overrides/", "overrides/mods/a.jar"
    // leaves "mods/a.jar" and "mods" is checked. Without a slash the whole rest is tested.
    if (is_excluded_name(rest.substr(0, rest.find('/')))) continue;
    LC_TRY(archive.extract(entry, game, rest));
  }
  return {};
}

Status unpack_archive(const ArchiveOverrides& source, const fs::path& game, std::stop_token stop) {
  LC_TRY_ASSIGN(const ZipArchive archive, ZipArchive::open(source.path));
  LC_TRY_ASSIGN(const std::vector<ArchiveEntry> entries, archive.entries());
  for (const std::string& prefix : source.prefixes)
    LC_TRY(unpack_prefix(archive, entries, prefix, game, stop));
  return {};
}

}  // namespace

Status copy_overrides(const OverrideSource& source, const fs::path& game, std::stop_token stop) {
  if (const auto* folder = std::get_if<FolderOverrides>(&source))
    return copy_tree(folder->path, game, is_excluded_name);
  return unpack_archive(std::get<ArchiveOverrides>(source), game, stop);
}

}  // namespace launcher_core
