/*
 * Converts the store between its map form and the JSON text of content.json, and maps a content
 * file to its store key and its path on disk. Each record type has a reader and a writer that must
 * agree on the key names, so a field added to one belongs in the other too. Reading goes from the
 * file text through parse_content_store to read_known and the nested readers; writing builds one
 * JSON tree and replaces the file atomically. Nothing here takes a lock: a caller that reads,
 * changes and writes the store must hold one across all three steps.
 */
#include "core/content/content_store.h"

#include <sys/stat.h>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/json/read.h"
#include "core/launcher.h"

namespace launcher_core {

namespace {
namespace fs = std::filesystem;
using json::ObjectReader;
using json::Value;
using Ordered = nlohmann::ordered_json;

// A source may lack its project or channel and still be read, so callers test those fields before
// use.
Result<Source> read_source(const Value& v) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(v, "struct Source"));
  Source s;
  LC_TRY_ASSIGN(s.project, r.optional<std::string>("project", json::read_string));
  LC_TRY_ASSIGN(s.number, r.optional<std::string>("number", json::read_string));
  LC_TRY_ASSIGN(s.channel, r.optional<std::string>("channel", json::read_string));
  LC_TRY_ASSIGN(s.title, r.required<std::string>("title", json::read_string));
  LC_TRY_ASSIGN(s.icon, r.optional<std::string>("icon", json::read_string));
  LC_TRY_ASSIGN(s.url, r.required<std::string>("url", json::read_string));
  return s;
}

Result<About> read_about(const Value& v) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(v, "struct About"));
  About a;
  LC_TRY_ASSIGN(a.title, r.optional<std::string>("title", json::read_string));
  LC_TRY_ASSIGN(a.version, r.optional<std::string>("version", json::read_string));
  LC_TRY_ASSIGN(a.icon, r.optional<std::string>("icon", json::read_string));
  return a;
}

// The digest and size are the minimum for an entry. One without "held" is read as not held, so a
// text lacking that key still loads.
Result<Known> read_known(const Value& v) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(v, "struct Known"));
  Known k;
  LC_TRY_ASSIGN(k.sha1, r.required<std::string>("sha1", json::read_string));
  LC_TRY_ASSIGN(k.size, r.required<std::uint64_t>("size", json::read_u64));
  LC_TRY_ASSIGN(k.source, r.optional<Source>("source", read_source));
  LC_TRY_ASSIGN(k.about, r.optional<About>("about", read_about));
  LC_TRY_ASSIGN(k.held, r.or_default<bool>("held", json::read_bool, false));
  return k;
}

// The ordered JSON type keeps insertion order, so the order of these assignments is the order of
// the keys in the file.
Ordered source_to_json(const Source& s) {
  Ordered o = Ordered::object();
  o["project"] = text_or_null(s.project);
  o["number"] = text_or_null(s.number);
  o["channel"] = text_or_null(s.channel);
  o["title"] = s.title;
  o["icon"] = text_or_null(s.icon);
  o["url"] = s.url;
  return o;
}

Ordered about_to_json(const About& a) {
  Ordered o = Ordered::object();
  o["title"] = text_or_null(a.title);
  o["version"] = text_or_null(a.version);
  o["icon"] = text_or_null(a.icon);
  return o;
}

Ordered known_to_json(const Known& k) {
  Ordered o = Ordered::object();
  o["sha1"] = k.sha1;
  o["size"] = k.size;
  o["source"] = k.source ? source_to_json(*k.source) : Ordered(nullptr);
  o["about"] = k.about ? about_to_json(*k.about) : Ordered(nullptr);
  o["held"] = k.held;
  return o;
}
}  // namespace

Ordered text_or_null(const std::optional<std::string>& text) {
  return text ? Ordered(*text) : Ordered(nullptr);
}

// For the folder "mods" and the file "a.jar" the key is "mods/a.jar". The name must come without
// the disabled suffix: it is not stripped here, and a suffixed name would give a different key.
std::string store_key(ContentKind kind, std::string_view file) {
  std::string key(content_folder(kind));
  key += '/';
  key += file;
  return key;
}

std::string disabled_name(std::string_view name) {
  return std::string(name) + std::string(kDisabledSuffix);
}

Result<fs::path> content_path(const Launcher& launcher, std::string_view id, ContentKind kind,
                              std::string_view file) {
  LC_TRY_ASSIGN(const fs::path game, game_dir(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const std::string name, safe_segment(file));
  fs::path plain = game / content_folder(kind) / name;
  struct stat st {};
  // lstat does not follow links, so a symbolic link at the plain path counts as present even when
  // its target is gone. The enabled form wins when both exist; with neither, the disabled path is
  // answered although nothing is there.
  if (::lstat(plain.c_str(), &st) == 0) return plain;
  return game / content_folder(kind) / disabled_name(name);
}

Result<fs::path> content_store_path(const Launcher& launcher, std::string_view id) {
  LC_TRY_ASSIGN(const fs::path dir, instance_dir(launcher.data_dir(), id));
  return dir / "content.json";
}

Result<ContentStore> parse_content_store(std::string_view text) {
  LC_TRY_ASSIGN(const Value doc, json::parse(text));
  return json::read_text_map<Known>(doc, read_known);
}

Ordered content_store_to_json(const ContentStore& store) {
  Ordered o = Ordered::object();
  for (const auto& [key, known] : store) o[key] = known_to_json(known);
  return o;
}

Result<ContentStore> read_content_store(const Launcher& launcher, std::string_view id) {
  LC_TRY_ASSIGN(const fs::path path, content_store_path(launcher, id));
  struct stat st {};
  // Checked before reading, so an instance that has no store yet gives an empty one and not a read
  // error.
  if (::stat(path.c_str(), &st) != 0) return ContentStore{};
  LC_TRY_ASSIGN(const std::string text, read_file(path));
  return parse_content_store(text);
}

Status write_content_store(const Launcher& launcher, std::string_view id, const ContentStore& store) {
  LC_TRY_ASSIGN(const fs::path path, content_store_path(launcher, id));
  return write_json_atomic(path, content_store_to_json(store));
}

}  // namespace launcher_core
