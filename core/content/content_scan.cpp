/*
 * Brings the content store in line with the files on disk. One step builds a new store in memory,
 * reusing records whose size still matches and hashing the other files; the second fills in
 * metadata read from the archives and writes the store it was given. Until that write,
 * content.json is unchanged.
 */
#include "core/content/content_scan.h"

#include <functional>
#include <set>
#include <string>

#include "core/content/content_list.h"
#include "core/content/mod_metadata.h"
#include "core/content/sha1_file.h"
#include "core/fs/zip_archive.h"

namespace launcher_core {

Result<ContentStore> hash_content(const Launcher& launcher, std::string_view id) {
  LC_TRY_ASSIGN(const ContentStore old, read_content_store(launcher, id));
  LC_TRY_ASSIGN(const std::vector<ContentItem> items, list_content(launcher, id));
  // With both forms of a file on disk, the record is the enabled one's: that
  // is the file content_path names, so size and digest come from one file.
  std::set<std::string, std::less<>> enabled;
  for (const auto& item : items) {
    if (item.enabled) enabled.insert(store_key(item.kind, item.file));
  }
  // Built from the listing, so entries whose files are gone drop out.
  ContentStore fresh;
  for (const auto& item : items) {
    std::string key = store_key(item.kind, item.file);
    if (!item.enabled && enabled.contains(key)) continue;
    const auto found = old.find(key);
    if (found != old.end() && found->second.size == item.size) {
      // Copied whole, which keeps the source and metadata as well as the digest.
      fresh.insert_or_assign(std::move(key), found->second);
      continue;
    }
    LC_TRY_ASSIGN(const auto path, content_path(launcher, id, item.kind, item.file));
    LC_TRY_ASSIGN(std::string sha1, sha1_file(path));
    Known entry;
    entry.sha1 = std::move(sha1);
    entry.size = item.size;
    fresh.insert_or_assign(std::move(key), std::move(entry));
  }
  return fresh;
}

Status read_mod_metadata(const Launcher& launcher, std::string_view id, ContentStore& store) {
  LC_TRY_ASSIGN(const std::vector<ContentItem> items, list_content(launcher, id));
  for (const auto& item : items) {
    const auto found = store.find(store_key(item.kind, item.file));
    if (found == store.end()) continue;
    Known& entry = found->second;
    // Entries already described, or tied to a repository project, need no archive opened.
    if (entry.about || (entry.source && entry.source->project)) continue;
    LC_TRY_ASSIGN(const auto path, content_path(launcher, id, item.kind, item.file));
    const auto archive = ZipArchive::open(path);
    // An archive that does not open gets an empty About, so a later pass over this store skips it.
    entry.about = archive ? read_about(*archive) : About{};
  }
  return write_content_store(launcher, id, store);
}

}  // namespace launcher_core
