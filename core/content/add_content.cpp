/*
 * Adds a repository project to an instance in two stages. The first resolves versions: a queue
 * starts with the requested project and grows with required dependencies, while a set of seen
 * projects stops repeats and cycles. The second takes the resulting list in order, downloads each
 * primary file into the folder of its kind and records it in the content store. Nothing is written
 * to the instance until the whole list is resolved.
 */
#include "core/content/add_content.h"

#include <atomic>
#include <deque>

#include "core/content/content_files_lock.h"
#include "core/content/content_list.h"
#include "core/content/content_store.h"
#include "core/content/identify.h"
#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/instances/instance_store.h"
#include "core/launcher.h"
#include "core/modrinth/client.h"
#include "core/net/download.h"

namespace launcher_core {

namespace {

using modrinth::Version;

// One step of the dependency walk. A dependency may name a project, a version or both; with no
// project named, the project is learned from the fetched version.
struct WorkItem {
  std::string project;  // may be empty
  std::optional<std::string> version;
};

Result<modrinth::Project> fetch_project(const Launcher& launcher, std::string_view project) {
  LC_TRY_ASSIGN(const auto projects, modrinth::get_projects(launcher, {std::string(project)}));
  if (projects.empty()) return fail(ErrorKind::NotFound, std::string(project));
  return projects.front();
}

// The recommended version; a list whose channels are all unknown gives its
// newest version, since every version in it fits the instance.
Result<Version> pick_version(const Launcher& launcher, const Instance& instance, std::string_view project) {
  LC_TRY_ASSIGN(const auto versions, compatible_versions(launcher, instance, project));
  auto recommended = recommended_version(versions);
  // front() relies on compatible_versions failing with an error when nothing fits, so the list has
  // at least one element here.
  return recommended ? *recommended : versions.front();
}

Status record_installed(const Launcher& launcher, std::string_view id, ContentKind kind,
                        const std::string& name, const Version& version, const modrinth::Project& project,
                        const modrinth::VersionFile& file) {
  LC_TRY_ASSIGN(const auto store_path, content_store_path(launcher, id));
  // Held from the read to the write, so that another holder of this lock cannot change the store
  // in between and have its change overwritten.
  PathLock lock(store_path);
  LC_TRY_ASSIGN(ContentStore store, read_content_store(launcher, id));
  LC_TRY_ASSIGN(Source source, source_of(version, project));
  Known entry;
  entry.sha1 = file.hashes.sha1;
  entry.size = file.size;
  entry.source = std::move(source);
  // The entry is replaced whole: nothing recorded earlier under this kind and name carries over to
  // the new file.
  store.insert_or_assign(store_key(kind, name), std::move(entry));
  return write_content_store(launcher, id, store);
}

}  // namespace

std::vector<std::string> mod_loaders(LoaderKind kind) {
  switch (kind) {
    case LoaderKind::Vanilla:
      return {};
    case LoaderKind::Fabric:
      return {"fabric"};
    case LoaderKind::Forge:
      return {"forge"};
    case LoaderKind::Neoforge:
      return {"neoforge"};
    case LoaderKind::Quilt:
      // Quilt can also load Fabric mods, so both words are accepted.
      return {"quilt", "fabric"};
  }
  return {};
}

std::optional<Version> recommended_version(const std::vector<Version>& versions) {
  // The channel is the outer loop, so it outweighs age: for beta 3, release 2, release 1 the
  // answer is release 2, although beta 3 is newer.
  for (const char* channel : {"release", "beta", "alpha"}) {
    for (const auto& version : versions) {
      if (version.version_type == channel) return version;
    }
  }
  return std::nullopt;
}

Result<std::vector<Version>> compatible_versions(const Launcher& launcher, const Instance& instance,
                                                 std::string_view project) {
  LC_TRY_ASSIGN(const modrinth::Project found, fetch_project(launcher, project));
  const auto kind = parse_kind(found.project_type);
  if (!kind) return fail(ErrorKind::NotFound, std::string(project));
  const auto loaders =
      *kind == ContentKind::Mod ? mod_loaders(instance.loader.kind) : std::vector<std::string>{};
  LC_TRY_ASSIGN(auto versions,
                modrinth::get_project_versions(launcher, project, instance.minecraft, loaders));
  if (versions.empty()) return fail(ErrorKind::UnsupportedVersion, found.title);
  return versions;
}

Result<std::vector<Version>> resolve_versions(const Launcher& launcher, const Instance& instance,
                                              std::string_view project,
                                              const std::optional<std::string>& version, ProjectSet& seen) {
  // For A requiring B and C, and B also requiring C, the queue runs A, B, C, C. The second C is
  // already seen, so the result is A, B, C. The first arrival of a project settles its version; a
  // different one asked for later is ignored.
  std::deque<WorkItem> queue{{std::string(project), version}};
  std::vector<Version> result;
  while (!queue.empty()) {
    const WorkItem item = std::move(queue.front());
    queue.pop_front();
    if (!item.project.empty()) {
      if (seen.contains(item.project)) continue;
      // Marked before its dependencies are queued, so a project that leads back to itself is not
      // taken twice.
      seen.insert(item.project);
    }
    Version chosen;
    if (item.version) {
      LC_TRY_ASSIGN(chosen, modrinth::get_version(launcher, *item.version));
    } else {
      LC_TRY_ASSIGN(chosen, pick_version(launcher, instance, item.project));
    }
    // Only now is the project of a version-only item known, so the check made above for named
    // projects happens here, after the fetch.
    if (item.project.empty()) {
      if (seen.contains(chosen.project_id)) continue;
      seen.insert(chosen.project_id);
    }
    for (const auto& dependency : chosen.dependencies) {
      if (dependency.dependency_type != "required") continue;
      queue.push_back({dependency.project_id.value_or(""), dependency.version_id});
    }
    result.push_back(std::move(chosen));
  }
  return result;
}

Status install_versions(const Launcher& launcher, std::string_view id, const std::vector<Version>& versions) {
  std::vector<std::string> project_ids;
  for (const auto& version : versions) project_ids.push_back(version.project_id);
  // One lookup for the whole list; each project's type is needed for its folder, and the project
  // itself for its Source.
  LC_TRY_ASSIGN(const auto projects, modrinth::project_map(launcher, project_ids));
  LC_TRY_ASSIGN(const auto game, game_dir(launcher.data_dir(), id));
  for (const auto& version : versions) {
    const auto project = projects.find(version.project_id);
    if (project == projects.end()) return fail(ErrorKind::NotFound, version.project_id);
    const auto kind = parse_kind(project->second.project_type);
    if (!kind) return fail(ErrorKind::Data, project->second.project_type);
    LC_TRY_ASSIGN(const modrinth::VersionFile file, modrinth::primary_file(version));
    // The file name comes from the repository's answer and becomes part of a path, so it passes
    // through safe_segment first. The resulting name serves both the path and the store key, which
    // must agree.
    LC_TRY_ASSIGN(const std::string name, safe_segment(file.filename));
    // The repository's answer names its real file host; the address table
    // keeps it as it stands unless that host was moved.
    const DownloadItem item{file.size, launcher.endpoints().route(file.url),
                            game / content_folder(*kind) / name, file.hashes.sha1};
    // The download's last step renames onto a content file's name.
    const ContentFilesLock files_lock(game);
    // A file that is already current is not fetched again but is still recorded below, so
    // repeating an addition restores a missing store entry.
    if (!is_file_current(item, true)) {
      std::atomic<std::uint64_t> received{0};
      LC_TRY(download_file(launcher.client(), item, received));
    }
    LC_TRY(record_installed(launcher, id, *kind, name, version, project->second, file));
  }
  return {};
}

Status add_project(const Launcher& launcher, std::string_view id, std::string_view project) {
  // Comes first, so a refused instance costs no request and no download.
  LC_TRY_ASSIGN(const Instance instance, load_instance_for_change(launcher.data_dir(), id));
  LC_TRY_ASSIGN(ProjectSet seen, installed_projects(launcher, id));
  // The requested project may be installed already. Left in the set, it would be skipped as the
  // first queue item and the result would be empty, with nothing installed.
  seen.erase(std::string(project));
  LC_TRY_ASSIGN(const auto versions, resolve_versions(launcher, instance, project, std::nullopt, seen));
  return install_versions(launcher, id, versions);
}

}  // namespace launcher_core
