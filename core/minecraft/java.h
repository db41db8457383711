#pragma once
// The Java runtimes the program keeps itself, one per runtime component under
// runtimes/<component>, described by the vendor's runtime index and manifests.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/launcher.h"
#include "core/minecraft/version.h"
#include "core/net/download_item.h"

namespace launcher_core::minecraft {

// A downloadable file of the runtime service.
struct RemoteFile {
  std::string sha1;
  std::uint64_t size = 0;
  std::string url;
  bool operator==(const RemoteFile&) const = default;
};

struct Runtime {
  RemoteFile manifest;
  bool operator==(const Runtime&) const = default;
};

// platform → component → published runtimes, first one preferred.
using RuntimeIndex = TextMap<TextMap<std::vector<Runtime>>>;

struct EntryDownloads {
  RemoteFile raw;
  bool operator==(const EntryDownloads&) const = default;
};

// A file (has downloads), a link (has a target) or a folder (neither).
struct Entry {
  std::optional<EntryDownloads> downloads;
  bool executable = false;
  std::optional<std::string> target;  // relative to the link's own folder
  bool operator==(const Entry&) const = default;
};

struct RuntimeManifest {
  TextMap<Entry> files;  // "/"-separated relative path → entry
  bool operator==(const RuntimeManifest&) const = default;
};

Result<RuntimeIndex> parse_runtime_index(std::string_view text);
Result<RuntimeManifest> parse_runtime_manifest(std::string_view text);

// The version's javaVersion component, else "jre-legacy".
std::string runtime_component(const Version& version);

// runtimes/<component>.json.
Result<std::filesystem::path> runtime_manifest_path(const std::filesystem::path& data_dir,
                                                    std::string_view component);

// Brings the component's manifest onto disk and gives its path. Without
// repair a manifest already there is used unchecked; with repair the index is
// asked again and the file replaced when its digest differs.
Result<std::filesystem::path> fetch_runtime_manifest(const Launcher& launcher, std::string_view component,
                                                     bool repair, std::stop_token stop = {});

Result<RuntimeManifest> read_runtime_manifest(const std::filesystem::path& path);

// One download per file entry, under the runtime folder.
Result<std::vector<DownloadItem>> runtime_file_downloads(const std::filesystem::path& runtime_dir,
                                                         const Endpoints& endpoints,
                                                         const RuntimeManifest& manifest);

// After the downloads: executable bits, then the symbolic links. A link is
// made only when its target stays inside the runtime folder, also when
// resolved through the links already there; existing paths are left alone.
Status finish_runtime_files(const std::filesystem::path& runtime_dir, const RuntimeManifest& manifest);

// runtimes/<component>/bin/java; not checked for existence.
Result<std::filesystem::path> java_executable(const std::filesystem::path& data_dir, const Version& version);

}  // namespace launcher_core::minecraft
