#pragma once
// The records read from the Modrinth API's replies. They are only read, never
// written; operations copy what they keep into the content store's Source.
// (The game's own version document is another record, in core/minecraft.)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/json/json_value.h"

namespace launcher_core::modrinth {

struct Project {
  std::string id;
  std::string title;
  std::optional<std::string> icon_url;
  // "mod", "resourcepack" or "shader" for the content kinds; other words are
  // projects of no content kind.
  std::string project_type;
  bool operator==(const Project&) const = default;
};

struct Hashes {
  std::string sha1;
  bool operator==(const Hashes&) const = default;
};

struct VersionFile {
  Hashes hashes;
  std::string url;
  std::string filename;
  bool primary = false;
  std::uint64_t size = 0;
  bool operator==(const VersionFile&) const = default;
};

struct Dependency {
  std::optional<std::string> version_id;
  std::optional<std::string> project_id;
  std::string dependency_type;
  bool operator==(const Dependency&) const = default;
};

struct Version {
  std::string id;
  std::string project_id;
  std::string version_number;
  std::string version_type;  // the channel: release, beta, alpha
  std::string date_published;
  std::optional<std::string> changelog;
  std::vector<VersionFile> files;
  std::vector<Dependency> dependencies;
  bool operator==(const Version&) const = default;
};

Result<Project> read_project(const json::Value& value);
Result<Version> read_version(const json::Value& value);

// The first primary file, else the first file; NotFound (the version id) when
// the version has no files.
Result<VersionFile> primary_file(const Version& version);

}  // namespace launcher_core::modrinth
