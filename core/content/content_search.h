#pragma once
// The search view of an instance's content: one page of Modrinth projects of
// one kind that fit the instance's game version (and, for mods, its loader),
// each marked when the instance already has it. Writes nothing.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/content/content_kind.h"
#include "core/error.h"
#include "core/launcher.h"
#include "core/loaders/loader_kind.h"

namespace launcher_core {

struct SearchHit {
  std::string project_id;
  std::string title;
  std::string description;
  std::string author;
  std::uint64_t downloads = 0;
  std::optional<std::string> icon_url;
};

struct SearchResult {
  std::vector<SearchHit> hits;
  std::uint32_t total_hits = 0;
};

inline constexpr std::uint32_t kSearchPageSize = 20;

Result<SearchResult> parse_search_result(std::string_view text);

// The facets as compact JSON: project type, game version and, for mods of a
// loader, the loader's category words.
std::string search_facets(const std::string& minecraft, LoaderKind loader, ContentKind kind);

// One GET of the repository's search for the page.
Result<SearchResult> search_projects(const Launcher& launcher, const std::string& minecraft,
                                     LoaderKind loader, ContentKind kind, std::string_view query,
                                     std::uint32_t page);

// {hits, total, page} for the instance, the query trimmed.
Result<nlohmann::ordered_json> search_content(const Launcher& launcher, std::string_view id, ContentKind kind,
                                              std::string_view query, std::uint32_t page);

}  // namespace launcher_core
