/*
 * Turns a search request for one instance into a single repository query, and the reply into JSON
 * for the page. search_content loads the instance for its game version and loader, search_projects
 * sends the query with the filter built by search_facets, and parse_search_result reads the body
 * into plain records. The installed marks come last, by looking up each hit's project id among the
 * instance's own projects. No state is kept between calls, and the first step that fails ends the
 * request with its error.
 */
#include "core/content/content_search.h"

#include <fmt/format.h>

#include "core/content/add_content.h"
#include "core/content/content_list.h"
#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "core/json/json_value.h"
#include "core/json/read.h"
#include "core/modrinth/client.h"
#include "core/net/requests.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

using json::ObjectReader;
using json::Value;

// A hit without an author or a title is an error, while one without an icon is read with icon_url
// left empty.
Result<SearchHit> read_hit(const Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Hit"));
  SearchHit hit;
  LC_TRY_ASSIGN(hit.project_id, r.required<std::string>("project_id", json::read_string));
  LC_TRY_ASSIGN(hit.title, r.required<std::string>("title", json::read_string));
  LC_TRY_ASSIGN(hit.description, r.required<std::string>("description", json::read_string));
  LC_TRY_ASSIGN(hit.author, r.required<std::string>("author", json::read_string));
  LC_TRY_ASSIGN(hit.downloads, r.required<std::uint64_t>("downloads", json::read_u64));
  LC_TRY_ASSIGN(hit.icon_url, r.optional<std::string>("icon_url", json::read_string));
  return hit;
}

}  // namespace

Result<SearchResult> parse_search_result(std::string_view text) {
  LC_TRY_ASSIGN(const Value doc, json::parse(text));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct SearchResult"));
  SearchResult result;
  LC_TRY_ASSIGN(result.hits, r.required<std::vector<SearchHit>>("hits", [](const Value& v) {
    return json::read_list<SearchHit>(v, read_hit);
  }));
  LC_TRY_ASSIGN(result.total_hits, r.required<std::uint32_t>("total_hits", json::read_u32));
  return result;
}

// The repository joins the outer groups with AND and the words inside one group with OR. If
// mod_loaders gives the words a and b, the last group is ["categories:a","categories:b"], so a mod
// for either one fits.
std::string search_facets(const std::string& minecraft, LoaderKind loader, ContentKind kind) {
  nlohmann::json facets = nlohmann::json::array();
  // The braces make a one-element array, which is the group; a bare string would break the
  // nesting.
  facets.push_back({"project_type:" + std::string(content_kind_word(kind))});
  facets.push_back({"versions:" + minecraft});
  if (kind == ContentKind::Mod && loader != LoaderKind::Vanilla) {
    nlohmann::json group = nlohmann::json::array();
    for (const std::string& word : mod_loaders(loader)) group.push_back("categories:" + word);
    facets.push_back(std::move(group));
  }
  return compact_json(facets);
}

Result<SearchResult> search_projects(const Launcher& launcher, const std::string& minecraft,
                                     LoaderKind loader, ContentKind kind, std::string_view query,
                                     std::uint32_t page) {
  const FormPairs pairs{
      {"query", std::string(query)},
      {"facets", search_facets(minecraft, loader, kind)},
      {"index", query.empty() ? "downloads" : "relevance"},
      {"offset", std::to_string(static_cast<std::uint64_t>(page) * kSearchPageSize)},
      {"limit", std::to_string(kSearchPageSize)},
  };
  LC_TRY_ASSIGN(const std::string address, modrinth::api_url(launcher, "search", pairs));
  LC_TRY_ASSIGN(const HttpResponse response, send_get(launcher.client(), address));
  return parse_search_result(response.body);
}

Result<nlohmann::ordered_json> search_content(const Launcher& launcher, std::string_view id, ContentKind kind,
                                              std::string_view query, std::uint32_t page) {
  LC_TRY_ASSIGN(const Instance instance, load_instance(launcher.data_dir(), id));
  // Trimmed before the search, so a query of spaces alone arrives empty and is sorted by
  // downloads.
  const std::string_view trimmed = trim_unicode_space(query);
  LC_TRY_ASSIGN(const SearchResult result,
                search_projects(launcher, instance.minecraft, instance.loader.kind, kind, trimmed, page));
  LC_TRY_ASSIGN(const auto installed, installed_projects(launcher, id));
  nlohmann::ordered_json hits = nlohmann::ordered_json::array();
  for (const SearchHit& hit : result.hits) {
    nlohmann::ordered_json entry;
    entry["project"] = hit.project_id;
    entry["title"] = hit.title;
    entry["description"] = hit.description;
    entry["author"] = hit.author;
    // A missing icon is written as null, so each entry carries the same keys.
    entry["icon"] = hit.icon_url ? nlohmann::ordered_json(*hit.icon_url) : nlohmann::ordered_json(nullptr);
    entry["downloads"] = hit.downloads;
    entry["installed"] = installed.contains(hit.project_id);
    hits.push_back(std::move(entry));
  }
  nlohmann::ordered_json out;
  out["hits"] = std::move(hits);
  out["total"] = result.total_hits;
  out["page"] = page;
  return out;
}

}  // namespace launcher_core
