/*
 * Asks the repository for newer versions of files the store can trace to a project, and swaps
 * files for other versions on request. Finding updates only reads: the store gives the digests,
 * and an answer whose primary file has another digest is an update. Bulk updates and single moves
 * both end in replace_content, which installs the new file before removing the old. The held flag
 * links the two: change_file_version sets or clears it, and find_updates skips entries that carry
 * it. Both callers of replace_content first run load_instance_for_change, which replace_content
 * itself does not.
 */
#include "core/content/content_updates.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "core/content/add_content.h"
#include "core/content/content_files_lock.h"
#include "core/content/content_list.h"
#include "core/content/content_store.h"
#include "core/content/local_content.h"
#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/instances/instance_store.h"
#include "core/launcher.h"
#include "core/modrinth/client.h"

namespace launcher_core {

namespace {

using modrinth::Version;

// Only mods depend on the instance's loader. Resource packs are listed under the loader word
// "minecraft", and shaders under the mods that run them.
std::vector<std::string> update_loaders(ContentKind kind, LoaderKind loader) {
  switch (kind) {
    case ContentKind::Mod:
      return mod_loaders(loader);
    case ContentKind::Resourcepack:
      return {"minecraft"};
    case ContentKind::Shader:
      return {"iris", "optifine"};
  }
  return {};
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

struct Candidate {
  std::string file;
  std::string sha1;
};

}  // namespace

// An absent channel equals neither word, so it gets the widest list, as "alpha" does. find_updates
// uses these lists as map keys, so one channel must give the same words in the same order each
// time.
std::vector<std::string> allowed_channels(const std::optional<std::string>& channel) {
  if (channel == "release") return {"release"};
  if (channel == "beta") return {"release", "beta"};
  return {"release", "beta", "alpha"};
}

Result<std::vector<std::pair<std::string, Version>>> find_updates(const Launcher& launcher,
                                                                  std::string_view id) {
  LC_TRY_ASSIGN(const Instance instance, load_instance(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const ContentStore store, read_content_store(launcher, id));
  LC_TRY_ASSIGN(const std::vector<ContentItem> items, list_content(launcher, id));
  std::vector<std::pair<std::string, Version>> updates;
  for (const ContentKind kind : kContentKinds) {
    // One request carries one list of channels, so files are grouped by the list they may use. Two
    // release files and one beta file of a kind make two requests, with two hashes and one; a kind
    // without candidates makes none.
    std::map<std::vector<std::string>, std::vector<Candidate>> groups;
    for (const auto& item : items) {
      if (item.kind != kind) continue;
      const auto found = store.find(store_key(kind, item.file));
      // Without an entry there is no digest to ask about, and a held file keeps its version.
      if (found == store.end() || found->second.held) continue;
      const auto& source = found->second.source;
      if (!source || !source->project) continue;
      groups[allowed_channels(source->channel)].push_back({item.file, found->second.sha1});
    }
    for (const auto& [channels, candidates] : groups) {
      std::vector<std::string> hashes;
      for (const auto& c : candidates) hashes.push_back(c.sha1);
      nlohmann::json body;
      body["algorithm"] = "sha1";
      body["game_versions"] = std::vector<std::string>{instance.minecraft};
      body["hashes"] = hashes;
      body["loaders"] = update_loaders(kind, instance.loader.kind);
      body["version_types"] = channels;
      LC_TRY_ASSIGN(const auto found, modrinth::post_version_files(launcher, "version_files/update", body));
      for (const auto& c : candidates) {
        const auto version = found.find(c.sha1);
        // A digest missing from the answer had no version offered for it, so the file is passed
        // over.
        if (version == found.end()) continue;
        LC_TRY_ASSIGN(const modrinth::VersionFile primary, modrinth::primary_file(version->second));
        // The newest fitting version may be the one already installed; equal digests then mean
        // there is nothing to change.
        if (primary.hashes.sha1 != c.sha1) updates.emplace_back(c.file, version->second);
      }
    }
  }
  return updates;
}

Result<nlohmann::ordered_json> content_updates_json(const Launcher& launcher, std::string_view id) {
  LC_TRY_ASSIGN(const auto updates, find_updates(launcher, id));
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& [file, version] : updates) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["file"] = file;
    o["version"] = version.version_number;
    out.push_back(std::move(o));
  }
  return out;
}

Status update_files(const Launcher& launcher, std::string_view id, const std::vector<std::string>& files) {
  // Called for its check alone: a failure here stops the update before a file is touched.
  LC_TRY(load_instance_for_change(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const std::vector<ContentItem> items, list_content(launcher, id));
  LC_TRY_ASSIGN(const auto updates, find_updates(launcher, id));
  // Files are replaced one at a time, and the first failure returns at once, leaving the earlier
  // replacements in place.
  for (const auto& [file, version] : updates) {
    if (!contains(files, file)) continue;
    const auto item =
        std::find_if(items.begin(), items.end(), [&](const ContentItem& i) { return i.file == file; });
    // find_updates lists the files again, so one that appeared since the first listing can have an
    // update but no item here. It is left alone.
    if (item == items.end()) continue;
    LC_TRY(replace_content(launcher, id, item->kind, file, version));
  }
  return {};
}

Result<nlohmann::ordered_json> content_releases(const Launcher& launcher, std::string_view id,
                                                ContentKind kind, std::string_view file) {
  LC_TRY_ASSIGN(const Instance instance, load_instance(launcher.data_dir(), id));
  // The source and its project are dereferenced below without a test, so known_source must succeed
  // only for entries that have both.
  LC_TRY_ASSIGN(const Known entry, known_source(launcher, id, kind, file));
  const auto loaders =
      kind == ContentKind::Mod ? mod_loaders(instance.loader.kind) : std::vector<std::string>{};
  LC_TRY_ASSIGN(const auto versions, modrinth::get_project_versions(launcher, *entry.source->project,
                                                                    instance.minecraft, loaders));
  const auto recommended = recommended_version(versions);
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& version : versions) {
    // Compares with each file of the version, not just the primary one, so an installed secondary
    // file still marks its version as current.
    const bool current =
        std::any_of(version.files.begin(), version.files.end(),
                    [&](const modrinth::VersionFile& f) { return f.hashes.sha1 == entry.sha1; });
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["id"] = version.id;
    o["number"] = version.version_number;
    o["channel"] = version.version_type;
    o["date"] = version.date_published;
    o["changelog"] = version.changelog.value_or("");
    o["current"] = current;
    // When there is no recommended version, this is false for the whole list.
    o["recommended"] = recommended && recommended->id == version.id;
    out.push_back(std::move(o));
  }
  return out;
}

Status change_file_version(const Launcher& launcher, std::string_view id, ContentKind kind,
                           std::string_view file, std::string_view version_id) {
  LC_TRY_ASSIGN(const Instance instance, load_instance_for_change(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const Known entry, known_source(launcher, id, kind, file));
  const std::string project = *entry.source->project;
  LC_TRY_ASSIGN(const auto versions, compatible_versions(launcher, instance, project));
  LC_TRY_ASSIGN(ProjectSet seen, installed_projects(launcher, id));
  // The set tells resolve_versions what the instance already has. The project being moved is taken
  // out, so that it does not count as present.
  seen.erase(project);
  LC_TRY_ASSIGN(auto resolved, resolve_versions(launcher, instance, project, std::string(version_id), seen));
  // The steps below take the first entry as the chosen version. An empty answer, or another
  // project in front, is reported as not found before anything is installed.
  if (resolved.empty() || resolved.front().project_id != project) {
    return fail(ErrorKind::NotFound, std::string(version_id));
  }
  const Version chosen = resolved.front();
  // What remains are the dependencies. They go in first, so a failure there leaves the old file in
  // place.
  resolved.erase(resolved.begin());
  LC_TRY(install_versions(launcher, id, resolved));

  const auto allowed = allowed_channels(chosen.version_type);
  // Relies on the list being newest first. Given beta 5, release 4, beta 3: choosing release 4
  // allows releases only, the newest is 4, and the file is not held. Choosing beta 3 allows betas
  // too, the newest is 5, and the file is held.
  const auto newest = std::find_if(versions.begin(), versions.end(),
                                   [&](const Version& v) { return contains(allowed, v.version_type); });
  const bool held = newest == versions.end() || newest->id != chosen.id;

  LC_TRY_ASSIGN(const std::string new_name, replace_content(launcher, id, kind, file, chosen));
  LC_TRY_ASSIGN(const auto store_path, content_store_path(launcher, id));
  // The store is read after the replacement and under the lock, which lasts until the return, so
  // changes saved by other holders of the lock are not overwritten.
  PathLock lock(store_path);
  LC_TRY_ASSIGN(ContentStore store, read_content_store(launcher, id));
  // The replacement may have another file name, so the entry is sought under the new one.
  const auto found = store.find(store_key(kind, new_name));
  if (found != store.end()) found->second.held = held;
  return write_content_store(launcher, id, store);
}

Result<std::string> replace_content(const Launcher& launcher, std::string_view id, ContentKind kind,
                                    std::string_view file, const Version& version) {
  LC_TRY_ASSIGN(const auto game, game_dir(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const std::string name, safe_segment(file));
  // One change from the look at the old file to the new one's last rename.
  const ContentFilesLock files_lock(game);
  // Noted before the install, because a new file of the same name would make a disabled one look
  // enabled.
  struct stat st {};
  const bool enabled = ::lstat((game / content_folder(kind) / name).c_str(), &st) == 0;
  // If no primary file can be had, this returns before anything is installed.
  LC_TRY_ASSIGN(const modrinth::VersionFile primary, modrinth::primary_file(version));
  const std::string new_name = primary.filename;
  LC_TRY(install_versions(launcher, id, {version}));
  // Under an unchanged name the plain path belongs to the new file, so there is nothing to
  // discard. Otherwise the old file goes only after the install succeeded.
  if (new_name != name) LC_TRY(discard_content(launcher, id, kind, name));
  if (!enabled) {
    // The same name: the disabled old copy is the file being replaced.
    const auto old_copy = game / content_folder(kind) / disabled_name(name);
    // Removed before set_enabled runs, so the disabled name is free for the new file.
    if (new_name == name && ::unlink(old_copy.c_str()) != 0) return fail_errno(errno);
    LC_TRY(set_enabled(launcher, id, kind, new_name, false));
  }
  return new_name;
}

}  // namespace launcher_core
