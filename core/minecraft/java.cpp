/*
 * Turns a component name into a Java runtime on disk. The name is looked up in the vendor's index,
 * the index gives a manifest, and the manifest gives the downloads, which are returned as a list
 * rather than run here. finish_runtime_files belongs after those downloads, because it changes the
 * mode of files that must already exist. Keys and link targets come from a downloaded document, so
 * keys go through safe_relative_path and targets through two checks before a link is made. Nothing
 * is kept in memory between calls; the manifest file on disk carries the state.
 */
#include "core/minecraft/java.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/json/read.h"
#include "core/net/download.h"
#include "core/net/requests.h"

namespace launcher_core::minecraft {

namespace fs = std::filesystem;

namespace {

using json::ObjectReader;

constexpr std::string_view kRuntimeIndexUrlPath =
    "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";
constexpr std::string_view kPlatform = "linux";
// Used when a version document names no Java component.
constexpr std::string_view kDefaultComponent = "jre-legacy";

// All three fields are required, because the download built from them needs a digest and a size to
// check against as well as an address.
Result<RemoteFile> read_remote_file(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct RemoteFile"));
  RemoteFile out;
  LC_TRY_ASSIGN(out.sha1, r.required<std::string>("sha1", json::read_string));
  LC_TRY_ASSIGN(out.size, r.required<std::uint64_t>("size", json::read_u64));
  LC_TRY_ASSIGN(out.url, r.required<std::string>("url", json::read_string));
  return out;
}

Result<Runtime> read_runtime(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Runtime"));
  Runtime out;
  LC_TRY_ASSIGN(out.manifest, r.required<RemoteFile>("manifest", read_remote_file));
  return out;
}

Result<EntryDownloads> read_entry_downloads(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct EntryDownloads"));
  EntryDownloads out;
  LC_TRY_ASSIGN(out.raw, r.required<RemoteFile>("raw", read_remote_file));
  return out;
}

// Reads all three entry kinds with one reader. Nothing here rejects an entry with both downloads
// and a target; such an entry would be downloaded first and its link then skipped, as the path
// exists.
Result<Entry> read_entry(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Entry"));
  Entry out;
  LC_TRY_ASSIGN(out.downloads, r.optional<EntryDownloads>("downloads", read_entry_downloads));
  LC_TRY_ASSIGN(out.executable, r.or_default<bool>("executable", json::read_bool, false));
  LC_TRY_ASSIGN(out.target, r.optional<std::string>("target", json::read_string));
  return out;
}

LauncherError bad_link(std::string_view key) {
  return LauncherError(ErrorKind::Data, fmt::format("bad link in Java: {}", key));
}

// The target read as written: absolute, or climbing above the runtime folder
// at any point of its walk from the link's own folder.
bool climbs_out(std::string_view key, std::string_view target) {
  // An absolute target would replace the link's folder when the two paths are joined, so it is
  // refused before any joining.
  if (target.starts_with('/')) return true;
  // The slashes in the key give the number of folders between the runtime folder and the link. For
  // "a/b/link" the depth is 2, so "../../x" is accepted (2, 1, 0, then 1), while a third ".."
  // meets depth 0 and is refused.
  auto depth = std::count(key.begin(), key.end(), '/');
  std::size_t start = 0;
  // Runs up to and including target.size(), so the piece after the last slash is handled too;
  // start then becomes size + 1 and ends the loop.
  while (start <= target.size()) {
    const std::size_t slash = std::min(target.find('/', start), target.size());
    const std::string_view piece = target.substr(start, slash - start);
    start = slash + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece != "..") {
      ++depth;
    } else if (depth-- == 0) {
      return true;
    }
  }
  return false;
}

// Where the link would lead, with the links already on disk followed, lies
// within the runtime folder. A link made before can stand in the target's way
// (a link to "." adds a level that the text does not show).
bool leads_inside(const fs::path& root, const fs::path& link, std::string_view target) {
  // weakly_canonical follows the links in the part of the path that exists and tidies the rest as
  // text, so the target itself need not exist yet.
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(link.parent_path() / std::string(target), ec);
  if (ec) return false;
  // Compares whole path components, not characters: with root "/d/jre", the path "/d/jre-old/x"
  // differs at the second component and counts as outside. The root must already be canonical, or
  // a link above it would make every target look foreign.
  const auto [r, _] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
  return r == root.end();
}

// The views point into the manifest's map, so the manifest must outlive the list of made links.
struct MadeLink {
  std::string_view key;
  fs::path path;
  std::string_view target;
};

// A link made later in the walk can change where an earlier one leads, so the
// links of this call are checked again once all stand; those that now lead
// outside are taken away again (which may move others, hence the repeat).
Status recheck_links(const fs::path& root, std::vector<MadeLink> made) {
  std::optional<std::string_view> first_bad;
  bool removed = true;
  // Each further pass follows the removal of at least one link, so the loop ends at the latest
  // when the list is empty.
  while (removed) {
    removed = false;
    for (auto it = made.begin(); it != made.end();) {
      if (leads_inside(root, it->path, it->target)) {
        ++it;
        continue;
      }
      // A link that is already gone counts as removed.
      if (::unlink(it->path.c_str()) != 0 && errno != ENOENT) return fail_errno(errno);
      if (!first_bad) first_bad = it->key;
      it = made.erase(it);
      removed = true;
    }
  }
  // Reports the first link found bad, even though the links left by now all passed the last pass.
  if (first_bad) return fail(bad_link(*first_bad));
  return {};
}

// Sets rwxr-xr-x and retries when a signal interrupts the call. A missing file is an error, which
// is why the downloads have to come first.
Status set_executable(const fs::path& path) {
  while (::chmod(path.c_str(), 0755) != 0) {
    if (errno != EINTR) return fail_errno(errno);
  }
  return {};
}

// Walks the entries in key order and stops at the first failure. Links go into the caller's list
// as they are made, so that the caller can still check them when this returns early.
Status finish_entries(const fs::path& runtime_dir, const fs::path& root, const RuntimeManifest& manifest,
                      std::vector<MadeLink>& made) {
  for (const auto& [key, entry] : manifest.files) {
    LC_TRY_ASSIGN(const fs::path rel, safe_relative_path(key));
    const fs::path path = runtime_dir / rel;
    if (entry.executable) LC_TRY(set_executable(path));
    if (!entry.target) continue;
    const std::string& target = *entry.target;
    // Checked even for a link that already exists, so a manifest with such a target fails on every
    // run, not just the first.
    if (climbs_out(key, target)) return fail(bad_link(key));
    struct stat st {};
    // lstat looks at the path itself, so a dangling link also counts as present. Running the step
    // again therefore skips links made earlier.
    if (::lstat(path.c_str(), &st) == 0) continue;
    // Has to come before create_directories, which would otherwise follow the path and make
    // folders for a link that is then refused.
    if (!leads_inside(root, path, target)) return fail(bad_link(key));
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail_io(ec);
    if (::symlink(target.c_str(), path.c_str()) != 0) return fail_errno(errno);
    made.push_back(MadeLink{key, path, target});
  }
  return {};
}

}  // namespace

// The index nests two maps around a list, so the readers are built from the inside out. The outer
// reader refers to the inner one by reference, and both must live until the final read returns.
Result<RuntimeIndex> parse_runtime_index(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  const json::FieldReader<std::vector<Runtime>> runtimes = [](const json::Value& v) {
    return json::read_list<Runtime>(v, read_runtime);
  };
  const json::FieldReader<TextMap<std::vector<Runtime>>> components = [&runtimes](const json::Value& v) {
    return json::read_text_map<std::vector<Runtime>>(v, runtimes);
  };
  return json::read_text_map<TextMap<std::vector<Runtime>>>(doc, components);
}

Result<RuntimeManifest> parse_runtime_manifest(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct RuntimeManifest"));
  RuntimeManifest out;
  LC_TRY_ASSIGN(out.files, r.required<TextMap<Entry>>("files", [](const json::Value& v) {
    return json::read_text_map<Entry>(v, read_entry);
  }));
  return out;
}

std::string runtime_component(const Version& version) {
  return version.java_version ? version.java_version->component : std::string(kDefaultComponent);
}

// The manifest sits beside the component's folder, not inside it, so it cannot clash with a file
// that the manifest lists.
Result<fs::path> runtime_manifest_path(const fs::path& data_dir, std::string_view component) {
  LC_TRY_ASSIGN(fs::path path, runtime_dir(data_dir, component));
  // Appended rather than put in place of an extension, so that components
  // that differ after a dot never share one manifest file.
  path += ".json";
  return path;
}

Result<fs::path> fetch_runtime_manifest(const Launcher& launcher, std::string_view component, bool repair,
                                        std::stop_token stop) {
  LC_TRY_ASSIGN(const fs::path path, runtime_manifest_path(launcher.data_dir(), component));
  struct stat st {};
  // Without repair, mere presence is enough and no request is made, so an installed runtime can be
  // used offline.
  if (!repair && ::stat(path.c_str(), &st) == 0) return path;

  const std::string index_url = launcher.endpoints().vendor_meta + std::string(kRuntimeIndexUrlPath);
  LC_TRY_ASSIGN(const HttpResponse response, send_get(launcher.client(), index_url, stop));
  LC_TRY_ASSIGN(const RuntimeIndex index, parse_runtime_index(response.body));
  // A missing platform, a missing component and an empty list of runtimes all leave this null and
  // end in the same UnsupportedVersion error.
  const Runtime* runtime = nullptr;
  if (const auto platform = index.find(kPlatform); platform != index.end()) {
    if (const auto listed = platform->second.find(component); listed != platform->second.end()) {
      if (!listed->second.empty()) runtime = &listed->second.front();
    }
  }
  if (runtime == nullptr) return fail(ErrorKind::UnsupportedVersion, fmt::format("Java {}", component));

  DownloadItem item;
  item.size = runtime->manifest.size;
  item.url = launcher.endpoints().route(runtime->manifest.url);
  item.path = path;
  item.hash = runtime->manifest.sha1;
  // Under repair an intact manifest is kept, and only the index has been requested.
  if (is_file_current(item, true)) return path;
  // download_file needs a counter to add to; its total is not passed on, so the manifest does not
  // show up in any progress.
  std::atomic<std::uint64_t> received{0};
  LC_TRY(download_file(launcher.client(), item, received, stop));
  return path;
}

Result<RuntimeManifest> read_runtime_manifest(const fs::path& path) {
  LC_TRY_ASSIGN(const std::string text, read_file(path));
  return parse_runtime_manifest(text);
}

// Links and folders have no downloads and are skipped. One key that safe_relative_path refuses
// fails the whole list, so no partial set is handed out.
Result<std::vector<DownloadItem>> runtime_file_downloads(const fs::path& runtime_dir,
                                                         const Endpoints& endpoints,
                                                         const RuntimeManifest& manifest) {
  std::vector<DownloadItem> items;
  for (const auto& [key, entry] : manifest.files) {
    if (!entry.downloads) continue;
    LC_TRY_ASSIGN(const fs::path rel, safe_relative_path(key));
    const RemoteFile& raw = entry.downloads->raw;
    DownloadItem item;
    item.size = raw.size;
    item.url = endpoints.route(raw.url);
    item.path = runtime_dir / rel;
    item.hash = raw.sha1;
    items.push_back(std::move(item));
  }
  return items;
}

Status finish_runtime_files(const fs::path& runtime_dir, const RuntimeManifest& manifest) {
  std::error_code ec;
  // Resolved once, before any link is made, so that both link checks compare against the same
  // root.
  const fs::path root = fs::weakly_canonical(runtime_dir, ec);
  if (ec) return fail_io(ec);
  std::vector<MadeLink> made;
  const Status walked = finish_entries(runtime_dir, root, manifest, made);
  // Also after a failure part-way: the links made until then must not lead out.
  const Status checked = recheck_links(root, std::move(made));
  // The walk's error comes first, as it is the earlier one; a recheck error is returned only if
  // the walk succeeded.
  if (!walked) return walked;
  return checked;
}

// Uses the same component name and folder as the manifest path, so the launch looks where the
// files were put.
Result<fs::path> java_executable(const fs::path& data_dir, const Version& version) {
  LC_TRY_ASSIGN(const fs::path dir, runtime_dir(data_dir, runtime_component(version)));
  return dir / "bin" / "java";
}

}  // namespace launcher_core::minecraft
