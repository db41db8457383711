/*
 * Checks JSON values from the API and turns them into records, with one reader for each struct.
 * read_version reaches deepest: its lists go through kFiles and kDependencies to read_file and
 * read_dependency, and read_file goes on to read_hashes. LC_TRY_ASSIGN leaves a reader at the
 * first field that fails, so a caller gets a complete record or an error, not a half-filled one.
 * primary_file works later, on a finished Version.
 */
#include "core/modrinth/records.h"

#include <algorithm>

#include "core/json/read.h"

namespace launcher_core::modrinth {

namespace {
using json::ObjectReader;
using json::Value;

// Only "sha1" is looked up, and it must be present; other digests in the object are not kept.
Result<Hashes> read_hashes(const Value& v) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(v, "struct Hashes"));
  Hashes h;
  LC_TRY_ASSIGN(h.sha1, r.required<std::string>("sha1", json::read_string));
  return h;
}

Result<VersionFile> read_file(const Value& v) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(v, "struct VersionFile"));
  VersionFile f;
  LC_TRY_ASSIGN(f.hashes, r.required<Hashes>("hashes", read_hashes));
  LC_TRY_ASSIGN(f.url, r.required<std::string>("url", json::read_string));
  LC_TRY_ASSIGN(f.filename, r.required<std::string>("filename", json::read_string));
  LC_TRY_ASSIGN(f.primary, r.required<bool>("primary", json::read_bool));
  LC_TRY_ASSIGN(f.size, r.required<std::uint64_t>("size", json::read_u64));
  return f;
}

// Both ids are optional, so a dependency can arrive with either, both or neither, and code that
// uses one has to test it first.
Result<Dependency> read_dependency(const Value& v) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(v, "struct Dependency"));
  Dependency d;
  LC_TRY_ASSIGN(d.version_id, r.optional<std::string>("version_id", json::read_string));
  LC_TRY_ASSIGN(d.project_id, r.optional<std::string>("project_id", json::read_string));
  LC_TRY_ASSIGN(d.dependency_type, r.required<std::string>("dependency_type", json::read_string));
  return d;
}

// Giving the list readers their full FieldReader type lets read_version call `required` and
// `or_default` without the template argument the other calls spell out.
const json::FieldReader<std::vector<VersionFile>> kFiles = [](const Value& v) {
  return json::read_list<VersionFile>(v, read_file);
};
const json::FieldReader<std::vector<Dependency>> kDependencies = [](const Value& v) {
  return json::read_list<Dependency>(v, read_dependency);
};
}  // namespace

Result<Project> read_project(const Value& v) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(v, "struct Project"));
  Project p;
  LC_TRY_ASSIGN(p.id, r.required<std::string>("id", json::read_string));
  LC_TRY_ASSIGN(p.title, r.required<std::string>("title", json::read_string));
  LC_TRY_ASSIGN(p.icon_url, r.optional<std::string>("icon_url", json::read_string));
  LC_TRY_ASSIGN(p.project_type, r.required<std::string>("project_type", json::read_string));
  return p;
}

Result<Version> read_version(const Value& v) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(v, "struct Version"));
  Version out;
  LC_TRY_ASSIGN(out.id, r.required<std::string>("id", json::read_string));
  LC_TRY_ASSIGN(out.project_id, r.required<std::string>("project_id", json::read_string));
  LC_TRY_ASSIGN(out.version_number, r.required<std::string>("version_number", json::read_string));
  LC_TRY_ASSIGN(out.version_type, r.required<std::string>("version_type", json::read_string));
  // The date stays the text the API sent; its format is not checked here.
  LC_TRY_ASSIGN(out.date_published, r.required<std::string>("date_published", json::read_string));
  LC_TRY_ASSIGN(out.changelog, r.optional<std::string>("changelog", json::read_string));
  // The "files" key must be there, but nothing here demands an entry in it, which is why
  // primary_file tests for an empty list. A missing "dependencies" key, by contrast, reads as no
  // dependencies.
  LC_TRY_ASSIGN(out.files, r.required("files", kFiles));
  LC_TRY_ASSIGN(out.dependencies, r.or_default("dependencies", kDependencies, {}));
  return out;
}

// Returns a copy, so the result does not depend on `version` staying alive. With files a, b, c
// where b and c are primary it gives b; with none primary it gives a.
Result<VersionFile> primary_file(const Version& version) {
  if (version.files.empty()) return fail(ErrorKind::NotFound, version.id);
  const auto primary = std::find_if(version.files.begin(), version.files.end(),
                                    [](const VersionFile& f) { return f.primary; });
  return primary != version.files.end() ? *primary : version.files.front();
}

}  // namespace launcher_core::modrinth
