/*
 * Reads the JSON documents inside an installer and places the files it carries.
 * parse_install_profile tells the two shapes of install document apart. For the newer shape,
 * read_installer_version uses the result to find the version document, unpacks the entries that
 * have a place on disk, and reduces the rest of the profile to the patching needed on a client.
 * Errors are passed up as results, apart from those of a shape that did not match.
 */
#include "core/loaders/installer_documents.h"

#include <algorithm>

#include "core/fs/paths.h"
#include "core/json/read.h"

namespace launcher_core {

namespace {

using json::ObjectReader;
using minecraft::Library;
using minecraft::TextMap;

using json::list_of;

// Takes the client's value alone, so a data entry without a "client" string makes the document
// unreadable in the newer shape.
Result<std::string> read_sided(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Sided"));
  return r.required<std::string>("client", json::read_string);
}

// The required "processors" and "libraries" are what mark the newer shape; "json" and "data" may
// be left out. An empty processors list still counts as present.
Result<ModernProfile> read_modern_profile(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct ModernProfile"));
  ModernProfile out;
  LC_TRY_ASSIGN(out.json, r.optional<std::string>("json", json::read_string));
  LC_TRY_ASSIGN(out.data,
                r.or_default<TextMap<std::string>>("data", json::text_map_of<std::string>(read_sided), {}));
  LC_TRY_ASSIGN(out.processors,
                r.required<std::vector<Processor>>("processors", list_of<Processor>(read_processor)));
  LC_TRY_ASSIGN(out.libraries,
                r.required<std::vector<Library>>("libraries", list_of<Library>(minecraft::read_library)));
  return out;
}

Result<LegacyInstall> read_legacy_install(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct LegacyInstall"));
  LegacyInstall out;
  LC_TRY_ASSIGN(out.path, r.required<std::string>("path", json::read_string));
  LC_TRY_ASSIGN(out.file_path, r.required<std::string>("filePath", json::read_string));
  return out;
}

// Only the name is required. The fields left out get their meaning later, in forge_installer.cpp:
// no url means the vendor's repository, no clientreq means needed, and no checksums means a
// look-up.
Result<LegacyLibrary> read_legacy_library(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct LegacyLibrary"));
  LegacyLibrary out;
  LC_TRY_ASSIGN(out.name, r.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(out.url, r.optional<std::string>("url", json::read_string));
  LC_TRY_ASSIGN(out.clientreq, r.optional<bool>("clientreq", json::read_bool));
  LC_TRY_ASSIGN(out.checksums, r.or_default<std::vector<std::string>>(
                                   "checksums", list_of<std::string>(json::read_string), {}));
  return out;
}

Result<LegacyVersion> read_legacy_version(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct LegacyVersion"));
  LegacyVersion out;
  LC_TRY_ASSIGN(out.main_class, r.required<std::string>("mainClass", json::read_string));
  LC_TRY_ASSIGN(out.minecraft_arguments, r.required<std::string>("minecraftArguments", json::read_string));
  LC_TRY_ASSIGN(out.libraries, r.required<std::vector<LegacyLibrary>>(
                                   "libraries", list_of<LegacyLibrary>(read_legacy_library)));
  return out;
}

Result<LegacyProfile> read_legacy_profile(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct LegacyProfile"));
  LegacyProfile out;
  LC_TRY_ASSIGN(out.install, r.required<LegacyInstall>("install", read_legacy_install));
  LC_TRY_ASSIGN(out.version_info, r.required<LegacyVersion>("versionInfo", read_legacy_version));
  return out;
}

// No sides at all means the processor runs everywhere, but a list that is present and empty
// matches nothing, so that processor is left out.
bool runs_on_client(const Processor& processor) {
  if (!processor.sides) return true;
  return std::find(processor.sides->begin(), processor.sides->end(), "client") != processor.sides->end();
}

}  // namespace

// The shapes are tried in order, so a document that satisfies both is read as the newer one. The
// reason each attempt failed is dropped, and a document that fits neither gets one general message
// placed at its end.
Result<InstallProfile> parse_install_profile(std::string_view bytes) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(bytes));
  if (auto modern = read_modern_profile(doc)) return InstallProfile{std::move(*modern)};
  if (auto legacy = read_legacy_profile(doc)) return InstallProfile{std::move(*legacy)};
  return fail(json::error_at("data did not match any variant of untagged enum InstallProfile", doc.end));
}

Result<LoaderVersion> parse_loader_version(std::string_view bytes) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(bytes));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct LoaderVersion"));
  LoaderVersion out;
  LC_TRY_ASSIGN(out.main_class, r.required<std::string>("mainClass", json::read_string));
  // Game arguments may come as one string or in the structured "arguments". Neither is required,
  // so a document with none of them still parses.
  LC_TRY_ASSIGN(out.minecraft_arguments, r.optional<std::string>("minecraftArguments", json::read_string));
  LC_TRY_ASSIGN(out.arguments,
                r.or_default<minecraft::Arguments>("arguments", minecraft::read_arguments, {}));
  LC_TRY_ASSIGN(out.libraries,
                r.required<std::vector<Library>>("libraries", list_of<Library>(minecraft::read_library)));
  return out;
}

// Entry names in a zip archive have no leading slash, while the document writes the path with one:
// "/version.json" is looked up as "version.json", which is also the name used when "json" is
// absent.
std::string version_entry_name(const ModernProfile& profile) {
  std::string_view name = profile.json ? std::string_view(*profile.json) : std::string_view("/version.json");
  while (name.starts_with('/')) name.remove_prefix(1);
  return std::string(name);
}

// Takes the profile by value because its parts are moved out. Processors keep their relative
// order, since each may need what an earlier one produced.
Patching patching_of(ModernProfile profile) {
  Patching out;
  out.data = std::move(profile.data);
  for (auto& processor : profile.processors) {
    if (runs_on_client(processor)) out.processors.push_back(std::move(processor));
  }
  out.libraries = std::move(profile.libraries);
  return out;
}

// Maps an entry to its place on disk, or to nothing when it is not to be unpacked.
// "data/client.lzma" goes to data/client.lzma in the version folder and "maven/org/a.jar" to
// libraries/org/a.jar in the data folder, while "META-INF/x" and a top-level
// "install_profile.json" are skipped.
Result<std::optional<std::filesystem::path>> installer_entry_target(
    std::string_view name, const std::filesystem::path& data_folder,
    const std::filesystem::path& version_folder) {
  using Target = std::optional<std::filesystem::path>;
  // Directory entries need no target, as the files below them carry their full path.
  if (name.ends_with('/')) return Target{};
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return Target{};
  const std::string_view prefix = name.substr(0, slash);
  const std::string_view rest = name.substr(slash + 1);
  std::filesystem::path base;
  if (prefix == "data") {
    base = version_folder / "data";
  } else if (prefix == "maven") {
    base = data_folder / "libraries";
  } else {
    return Target{};
  }
  // The entry name comes from the archive, so it is checked before being joined to a base. A
  // refused name is an error that ends the whole read, not an entry to skip.
  LC_TRY_ASSIGN(const std::filesystem::path relative, safe_relative_path(rest));
  return Target{base / relative};
}

Result<std::pair<LoaderVersion, Patching>> read_installer_version(const std::filesystem::path& data_folder,
                                                                  const std::filesystem::path& version_folder,
                                                                  ModernProfile profile,
                                                                  const ZipArchive& archive) {
  // The version document is read and parsed before the loop unpacks anything, so a jar with a bad
  // one leaves no files behind. A failure inside the loop does leave the entries already written.
  LC_TRY_ASSIGN(const std::string document, archive.read_entry(version_entry_name(profile)));
  LC_TRY_ASSIGN(LoaderVersion version, parse_loader_version(document));
  LC_TRY_ASSIGN(const std::vector<ArchiveEntry> entries, archive.entries());
  for (const auto& entry : entries) {
    LC_TRY_ASSIGN(const auto target, installer_entry_target(entry.name, data_folder, version_folder));
    if (target) LC_TRY(archive.extract(entry, target->parent_path(), target->filename().string()));
  }
  return std::pair{std::move(version), patching_of(std::move(profile))};
}

}  // namespace launcher_core
