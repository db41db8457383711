/*
 * Joins the files in an instance's content folders with their store entries. Each folder entry is
 * filtered and turned into an item, and the store adds title, version and origin where its record
 * still matches the file's size. The items are then sorted by title. The set of installed projects
 * is drawn from this listing, while the lookup of a single file's source reads the store alone.
 */
#include "core/content/content_list.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/fs/paths.h"
#include "core/launcher.h"
#include "core/text/lower_case.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {
namespace fs = std::filesystem;
using Ordered = nlohmann::ordered_json;

// The file name with every trailing repetition of the ending removed, case-sensitively.
std::string title_from_file(std::string_view file, std::string_view ending) {
  while (file.ends_with(ending)) file.remove_suffix(ending.size());
  // "a.jar.jar" becomes "a", while "a.JAR" keeps its ending even though the listing accepts it.
  return std::string(file);
}

// Metadata from the file itself wins over the repository's title; the file name is the last
// resort, also when the entry is null.
std::string item_title(const Known* entry, std::string_view file, ContentKind kind) {
  if (entry != nullptr && entry->about && entry->about->title) return *entry->about->title;
  if (entry != nullptr && entry->source) return entry->source->title;
  return title_from_file(file, content_ending(kind));
}

std::optional<ContentItem> item_of_entry(const fs::directory_entry& entry, ContentKind kind,
                                         const ContentStore& store) {
  const std::string name = entry.path().filename().string();
  // A name that is not valid UTF-8 comes back altered and would no longer identify the file, so
  // such a file is not listed.
  if (utf8_lossy(name) != name) return std::nullopt;
  ContentItem item;
  item.kind = kind;
  // "a.jar.disabled" is listed as file "a.jar" with enabled false. The ending check and the store
  // lookup below both use the shortened name, so both forms of a file share one store entry.
  if (name.size() >= kDisabledSuffix.size() && name.ends_with(kDisabledSuffix)) {
    item.enabled = false;
    item.file = name.substr(0, name.size() - kDisabledSuffix.size());
  } else {
    item.file = name;
  }
  struct stat st {};
  // lstat does not follow links, so a linked file is left out, as is a folder whose name ends in
  // ".jar".
  if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (!unicode_lower(item.file).ends_with(content_ending(kind))) return std::nullopt;
  item.size = static_cast<std::uint64_t>(st.st_size);

  const auto found = store.find(store_key(kind, item.file));
  // An entry recorded with size 1000 says nothing about a file that now has 1200 bytes; the item
  // then shows only what the folder tells.
  const Known* usable = found != store.end() && found->second.size == item.size ? &found->second : nullptr;
  item.title = item_title(usable, item.file, kind);
  if (usable != nullptr) {
    const Source* source = usable->source ? &*usable->source : nullptr;
    const About* about = usable->about ? &*usable->about : nullptr;
    // The source's number is preferred, then the version from the file's own metadata, also when a
    // source exists but has no number. The icon follows the same order; channel and project come
    // from the source alone.
    item.version = source && source->number ? source->number : about ? about->version : std::nullopt;
    item.channel = source ? source->channel : std::nullopt;
    item.project = source ? source->project : std::nullopt;
    item.icon = source && source->icon ? source->icon : about ? about->icon : std::nullopt;
    item.held = usable->held;
  }
  return item;
}

}  // namespace

Result<std::vector<ContentItem>> list_content(const Launcher& launcher, std::string_view id) {
  LC_TRY_ASSIGN(const fs::path game, game_dir(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const ContentStore store, read_content_store(launcher, id));
  std::vector<ContentItem> items;
  for (const ContentKind kind : kContentKinds) {
    std::error_code ec;
    fs::directory_iterator it(game / content_folder(kind), ec);
    // A kind whose folder is missing or cannot be opened adds no items and does not fail the
    // listing.
    if (ec) continue;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      if (auto item = item_of_entry(*it, kind, store)) items.push_back(std::move(*item));
    }
  }
  std::vector<std::pair<std::string, ContentItem>> keyed;
  keyed.reserve(items.size());
  // Lower-casing happens once per item instead of in each comparison. The key is computed before
  // the item is moved from, as the move itself takes place inside emplace_back.
  for (auto& item : items) keyed.emplace_back(unicode_lower(item.title), std::move(item));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ContentItem> sorted;
  sorted.reserve(keyed.size());
  for (auto& [key, item] : keyed) sorted.push_back(std::move(item));
  return sorted;
}

Result<Known> known_source(const Launcher& launcher, std::string_view id, ContentKind kind,
                           std::string_view file) {
  LC_TRY_ASSIGN(const ContentStore store, read_content_store(launcher, id));
  const auto found = store.find(store_key(kind, file));
  // An entry without a source, or whose source has no project, counts as not found too. The file's
  // presence and size are not checked here.
  if (found == store.end() || !found->second.source || !found->second.source->project) {
    return fail(ErrorKind::NotFound, std::string(file));
  }
  return found->second;
}

// Starts from files on disk, so a store entry whose file is gone does not count as installed,
// while a switched-off file does.
Result<std::set<std::string, std::less<>>> installed_projects(const Launcher& launcher, std::string_view id) {
  LC_TRY_ASSIGN(const std::vector<ContentItem> items, list_content(launcher, id));
  std::set<std::string, std::less<>> projects;
  for (const auto& item : items) {
    if (item.project) projects.insert(*item.project);
  }
  return projects;
}

Ordered content_items_to_json(const std::vector<ContentItem>& items) {
  Ordered out = Ordered::array();
  for (const auto& item : items) {
    Ordered o = Ordered::object();
    o["kind"] = content_kind_word(item.kind);
    o["file"] = item.file;
    o["enabled"] = item.enabled;
    o["size"] = item.size;
    o["title"] = item.title;
    o["version"] = text_or_null(item.version);
    o["channel"] = text_or_null(item.channel);
    o["project"] = text_or_null(item.project);
    o["icon"] = text_or_null(item.icon);
    o["held"] = item.held;
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace launcher_core
