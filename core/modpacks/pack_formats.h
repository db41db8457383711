#pragma once
// The documents of the two published pack formats as the import reads them:
// modrinth.index.json of a Modrinth pack, manifest.json of a CurseForge pack,
// and the cloud service's answer that turns CurseForge project and file
// numbers into downloadable files.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/content/content_kind.h"
#include "core/error.h"

namespace launcher_core {

using TextMap = std::map<std::string, std::string, std::less<>>;

struct ModrinthFile {
  std::string path;
  TextMap hashes;
  TextMap env;  // absent reads as empty
  std::vector<std::string> downloads;
  std::optional<std::uint64_t> file_size;
};

struct ModrinthIndex {
  std::string name;
  std::vector<ModrinthFile> files;
  TextMap dependencies;
};

struct CurseLoader {
  std::string id;  // a loader tag such as "forge-47.2.0"
};

struct CurseMinecraft {
  std::string version;
  std::vector<CurseLoader> mod_loaders;
};

struct CurseFile {
  std::uint64_t project_id = 0;
  std::uint64_t file_id = 0;
  bool operator==(const CurseFile&) const = default;
};

struct CurseManifest {
  CurseMinecraft minecraft;
  std::string name;
  std::vector<CurseFile> files;
  std::string overrides = "overrides";
};

struct CurseDownload {
  std::string name;
  ContentKind kind = ContentKind::Mod;
  std::string sha1;
  std::uint64_t size = 0;
  std::string page;
  // None when the author does not let other programs download the file.
  std::optional<std::string> url;
};

struct CurseReply {
  std::vector<CurseDownload> files;
};

// Each fails with the JSON reader's Data error.
Result<ModrinthIndex> parse_modrinth_index(std::string_view text);
Result<CurseManifest> parse_curse_manifest(std::string_view text);
Result<CurseReply> parse_curse_reply(std::string_view text);

// {"files":[{"file":..,"project":..},...]}, compact, keys in byte order.
std::string curse_resolution_request(const std::vector<CurseFile>& files);

}  // namespace launcher_core
