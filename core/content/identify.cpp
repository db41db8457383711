/*
 * Matches the files on disk with the repository by digest and records where each recognised one
 * came from. identify_files passes one in-memory store through the stages in order: hashing, the
 * source look-up, then the files' own metadata, a stage that also saves the store. The list it
 * answers is made after that save.
 */
#include "core/content/identify.h"

#include <optional>

#include "core/content/content_scan.h"
#include "core/fs/files.h"
#include "core/modrinth/client.h"

namespace launcher_core {

namespace {

// An entry with a project but no channel does not count, so it is looked up again and can gain
// one.
bool is_identified(const Known& entry) {
  return entry.source && entry.source->project && entry.source->channel;
}

// Fills the Source of every candidate the repository recognised; a failure
// leaves the sources filled so far in place.
Status look_up_sources(const Launcher& launcher, ContentStore& store) {
  std::vector<std::string> hashes;
  for (const auto& [key, entry] : store) {
    if (!is_identified(entry)) hashes.push_back(entry.sha1);
  }
  // With each entry identified there is nothing to ask, and no request is sent.
  if (hashes.empty()) return {};
  nlohmann::json body;
  body["algorithm"] = "sha1";
  body["hashes"] = hashes;
  LC_TRY_ASSIGN(const auto versions, modrinth::post_version_files(launcher, "version_files", body));
  std::vector<std::string> project_ids;
  for (const auto& [hash, version] : versions) project_ids.push_back(version.project_id);
  LC_TRY_ASSIGN(const auto projects, modrinth::project_map(launcher, project_ids));
  for (auto& [key, entry] : store) {
    if (is_identified(entry)) continue;
    const auto version = versions.find(entry.sha1);
    // A file the repository does not recognise keeps the source and metadata it had.
    if (version == versions.end()) continue;
    const auto project = projects.find(version->second.project_id);
    if (project == projects.end()) continue;
    LC_TRY_ASSIGN(Source source, source_of(version->second, project->second));
    entry.source = std::move(source);
    // The new source brings its own title and icon, so what was read from the file itself is
    // dropped.
    entry.about.reset();
  }
  return {};
}

}  // namespace

Result<Source> source_of(const modrinth::Version& version, const modrinth::Project& project) {
  LC_TRY_ASSIGN(const modrinth::VersionFile file, modrinth::primary_file(version));
  Source source;
  source.project = project.id;
  source.number = version.version_number;
  source.channel = version.version_type;
  source.title = project.title;
  source.icon = project.icon_url;
  source.url = file.url;
  return source;
}

Result<std::vector<ContentItem>> identify_files(const Launcher& launcher, std::string_view id) {
  LC_TRY_ASSIGN(const auto store_path, content_store_path(launcher, id));
  // Held for the whole run, so a change made by another command meanwhile is
  // not overwritten by this run's save.
  PathLock lock(store_path);
  LC_TRY_ASSIGN(ContentStore store, hash_content(launcher, id));
  // Kept and not returned at once: when the repository cannot be reached, the files' own metadata
  // is still read and the store saved, and only then is the failure reported.
  const Status looked_up = look_up_sources(launcher, store);
  LC_TRY(read_mod_metadata(launcher, id, store));
  LC_TRY(looked_up);
  return list_content(launcher, id);
}

}  // namespace launcher_core
