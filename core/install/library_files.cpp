/*
 * Turns library entries into download items. library_downloads filters the libraries, takes the
 * files of each from library_artifacts and their places on disk from library_file. One path that
 * fails its check fails the whole list, so callers never get a partial one.
 */
#include "core/install/library_files.h"

#include "core/fs/paths.h"
#include "core/minecraft/rules.h"

namespace launcher_core::install {

std::vector<const minecraft::Artifact*> library_artifacts(const minecraft::Library& library) {
  std::vector<const minecraft::Artifact*> out;
  // This points into `library` itself, so the result must not outlive it.
  if (library.downloads.artifact) out.push_back(&*library.downloads.artifact);
  if (const auto* natives = minecraft::natives_artifact(library)) out.push_back(natives);
  return out;
}

Result<std::filesystem::path> library_file(const std::filesystem::path& data_dir, std::string_view path) {
  // The check has to come before the join: with std::filesystem, joining an absolute path such as
  // "/tmp/x" discards the folder on its left.
  LC_TRY_ASSIGN(const std::filesystem::path relative, safe_relative_path(path));
  return data_dir / "libraries" / relative;
}

Result<std::vector<DownloadItem>> library_downloads(const std::filesystem::path& data_dir,
                                                    const Endpoints& endpoints,
                                                    std::span<const minecraft::Library> libraries,
                                                    bool only_applicable) {
  std::vector<DownloadItem> items;
  for (const auto& library : libraries) {
    if (only_applicable && !minecraft::library_applies(library)) continue;
    for (const auto* artifact : library_artifacts(library)) {
      if (!artifact->path || artifact->url.empty()) continue;
      LC_TRY_ASSIGN(std::filesystem::path target, library_file(data_dir, *artifact->path));
      items.push_back({artifact->size, endpoints.route(artifact->url), std::move(target), artifact->sha1});
    }
  }
  return items;
}

}  // namespace launcher_core::install
