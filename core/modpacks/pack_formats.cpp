/*
 * Reads the JSON documents of Modrinth and CurseForge packs into plain structs and writes the
 * request that asks for CurseForge files. Each parse function parses the text, opens the root
 * object and hands nested values to the small readers above it, stopping at the first error. Only
 * presence, JSON type and the content kind are checked here: paths, addresses and digests come out
 * as the document's own text, so the code that uses them has to check them.
 */
#include "core/modpacks/pack_formats.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/fs/files.h"
#include "core/json/json_value.h"
#include "core/json/read.h"

namespace launcher_core {

namespace {

using json::ObjectReader;
using json::Value;

// Pack documents come from outside: a byte-order mark is refused like any
// other stray byte before the value.
Result<Value> parse_document(std::string_view text) {
  return json::parse(text, json::ParseOptions{.reject_bom = true});
}

Result<TextMap> read_text_map(const Value& value) {
  return json::read_text_map<std::string>(value, json::read_string);
}

Result<std::vector<std::string>> read_texts(const Value& value) {
  return json::read_list<std::string>(value, json::read_string);
}

// An entry needs path, hashes and downloads, though downloads may be an empty list here. A missing
// fileSize stays nullopt, which keeps "not stated" apart from a stated size of 0.
Result<ModrinthFile> read_modrinth_file(const Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct ModrinthFile"));
  ModrinthFile file;
  LC_TRY_ASSIGN(file.path, r.required<std::string>("path", json::read_string));
  LC_TRY_ASSIGN(file.hashes, r.required<TextMap>("hashes", read_text_map));
  LC_TRY_ASSIGN(const auto env, r.optional<TextMap>("env", read_text_map));
  // After this, an entry without "env" looks the same as one with an empty "env" object.
  file.env = env.value_or(TextMap{});
  LC_TRY_ASSIGN(file.downloads, r.required<std::vector<std::string>>("downloads", read_texts));
  LC_TRY_ASSIGN(file.file_size, r.optional<std::uint64_t>("fileSize", json::read_u64));
  return file;
}

Result<CurseLoader> read_curse_loader(const Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct CurseLoader"));
  CurseLoader loader;
  LC_TRY_ASSIGN(loader.id, r.required<std::string>("id", json::read_string));
  return loader;
}

Result<CurseMinecraft> read_curse_minecraft(const Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct CurseMinecraft"));
  CurseMinecraft minecraft;
  LC_TRY_ASSIGN(minecraft.version, r.required<std::string>("version", json::read_string));
  // A manifest without "modLoaders" is accepted and gives an empty list, so users of mod_loaders
  // must not assume a first element.
  LC_TRY_ASSIGN(minecraft.mod_loaders,
                r.or_default<std::vector<CurseLoader>>(
                    "modLoaders",
                    [](const Value& v) { return json::read_list<CurseLoader>(v, read_curse_loader); }, {}));
  return minecraft;
}

Result<CurseFile> read_curse_file(const Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct CurseFile"));
  CurseFile file;
  LC_TRY_ASSIGN(file.project_id, r.required<std::uint64_t>("projectID", json::read_u64));
  LC_TRY_ASSIGN(file.file_id, r.required<std::uint64_t>("fileID", json::read_u64));
  return file;
}

// Accepts only the words content_kind_from_word knows. For another word the error names it and is
// placed at the end of the value, where reading had got to.
Result<ContentKind> read_content_kind(const Value& value) {
  LC_TRY_ASSIGN(const std::string word, json::read_string(value));
  const auto kind = content_kind_from_word(word);
  if (!kind) {
    return std::unexpected(json::error_at(
        fmt::format("unknown variant `{}`, expected one of `mod`, `resourcepack`, `shader`", word),
        value.end));
  }
  return *kind;
}

Result<CurseDownload> read_curse_download(const Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct CurseDownload"));
  CurseDownload file;
  LC_TRY_ASSIGN(file.name, r.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(file.kind, r.required<ContentKind>("kind", read_content_kind));
  LC_TRY_ASSIGN(file.sha1, r.required<std::string>("sha1", json::read_string));
  LC_TRY_ASSIGN(file.size, r.required<std::uint64_t>("size", json::read_u64));
  LC_TRY_ASSIGN(file.page, r.required<std::string>("page", json::read_string));
  // The one field of a download that may be absent, so callers must test it before fetching; page
  // is required and is there even without an address.
  LC_TRY_ASSIGN(file.url, r.optional<std::string>("url", json::read_string));
  return file;
}

}  // namespace

// Fields are read in a fixed order, which decides the error reported: a document lacking both
// "name" and "files" is refused for "name". The dependencies stay a plain map of text, with no
// game version or loader picked out yet.
Result<ModrinthIndex> parse_modrinth_index(std::string_view text) {
  LC_TRY_ASSIGN(const Value doc, parse_document(text));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct ModrinthIndex"));
  ModrinthIndex index;
  LC_TRY_ASSIGN(index.name, r.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(index.files, r.required<std::vector<ModrinthFile>>("files", [](const Value& v) {
    return json::read_list<ModrinthFile>(v, read_modrinth_file);
  }));
  LC_TRY_ASSIGN(index.dependencies, r.required<TextMap>("dependencies", read_text_map));
  return index;
}

Result<CurseManifest> parse_curse_manifest(std::string_view text) {
  LC_TRY_ASSIGN(const Value doc, parse_document(text));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct CurseManifest"));
  CurseManifest manifest;
  LC_TRY_ASSIGN(manifest.name, r.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(manifest.minecraft, r.required<CurseMinecraft>("minecraft", read_curse_minecraft));
  LC_TRY_ASSIGN(manifest.files, r.required<std::vector<CurseFile>>("files", [](const Value& v) {
    return json::read_list<CurseFile>(v, read_curse_file);
  }));
  // A manifest that names no override folder gets the folder name "overrides", so the field is
  // filled whether or not the key was there.
  LC_TRY_ASSIGN(manifest.overrides,
                r.or_default<std::string>("overrides", json::read_string, std::string("overrides")));
  return manifest;
}

Result<CurseReply> parse_curse_reply(std::string_view text) {
  LC_TRY_ASSIGN(const Value doc, parse_document(text));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct CurseReply"));
  CurseReply reply;
  LC_TRY_ASSIGN(reply.files, r.required<std::vector<CurseDownload>>("files", [](const Value& v) {
    return json::read_list<CurseDownload>(v, read_curse_download);
  }));
  return reply;
}

// Project 10 with file 20 gives one entry with "file" 20 and "project" 10 in the "files" list.
// These keys are not the "projectID" and "fileID" that read_curse_file takes from a manifest, so
// the two must not be mixed up. No files gives an empty list, not null.
std::string curse_resolution_request(const std::vector<CurseFile>& files) {
  // nlohmann::json keeps object keys sorted, which is the order the service expects.
  nlohmann::json list = nlohmann::json::array();
  // Each inner pair starts with a string, so nlohmann turns the outer braces into an object with
  // two keys and not into an array of arrays.
  for (const CurseFile& file : files) list.push_back({{"project", file.project_id}, {"file", file.file_id}});
  return compact_json(nlohmann::json{{"files", std::move(list)}});
}

}  // namespace launcher_core
