#pragma once
// The listing of an instance's content as the page shows it: the files of the
// three kind folders joined with their content.json entries. Listing reads
// folder entries and content.json only; no content file is opened.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/content/content_store.h"

namespace launcher_core {

struct ContentItem {
  ContentKind kind = ContentKind::Mod;
  std::string file;  // without ".disabled"
  bool enabled = true;
  std::uint64_t size = 0;
  std::string title;
  std::optional<std::string> version;
  std::optional<std::string> channel;
  std::optional<std::string> project;
  std::optional<std::string> icon;
  bool held = false;
  bool operator==(const ContentItem&) const = default;
};

// The items of every kind folder, sorted by lower-cased title (stable: kind
// order, then folder order). A store entry describes an item only while its
// size equals the file's.
Result<std::vector<ContentItem>> list_content(const Launcher& launcher, std::string_view id);

// The entry of a file whose Source names a project, else NotFound naming the file.
Result<Known> known_source(const Launcher& launcher, std::string_view id, ContentKind kind,
                           std::string_view file);

// The projects of the listed files.
Result<std::set<std::string, std::less<>>> installed_projects(const Launcher& launcher, std::string_view id);

// The page form: an array of objects, absent values as null.
nlohmann::ordered_json content_items_to_json(const std::vector<ContentItem>& items);

}  // namespace launcher_core
