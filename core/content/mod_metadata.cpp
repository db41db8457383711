/*
 * Reads the title, version and icon a content archive declares. read_about tries the metadata
 * formats in a fixed order, and the first document that can be read supplies a Declared; fields it
 * lacks are not filled from the later formats. The icon is still only a path at that point, so it
 * is read from the archive afterwards, with common picture names as a fallback. Entries are read
 * through read_entry_capped, and a failure on the way becomes an empty optional instead of an
 * error.
 */
#include "core/content/mod_metadata.h"

#include <toml++/toml.h>

#include <array>
#include <charconv>

#include "core/content/icon_image.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

using Json = nlohmann::json;

// Raw values from one metadata document: icon is a path inside the archive, not yet a picture, and
// title and version may still be blank or hold a placeholder.
struct Declared {
  std::optional<std::string> title;
  std::optional<std::string> version;
  std::optional<std::string> icon;
};

// Accepts null and non-objects, so look-ups can be chained without checks between them. The result
// points into the given document and is valid only while that document lives.
const Json* member(const Json* value, std::string_view key) {
  if (value == nullptr || !value->is_object()) return nullptr;
  const auto found = value->find(std::string(key));
  return found == value->end() ? nullptr : &*found;
}

// A first value that is missing, empty or not a string falls through to the second.
std::optional<std::string> first_text(const Json* value, std::string_view first, std::string_view second) {
  auto text = json_text(member(value, first));
  return text ? text : json_text(member(value, second));
}

std::optional<std::string> read_text_entry(const ZipArchive& archive, std::string_view name) {
  auto bytes = read_entry_capped(archive, name, kMetadataEntryLimit);
  if (!bytes) return std::nullopt;
  return utf8_lossy(*bytes);
}

// Sizes that do not read as a number count as 0.
std::uint32_t size_key(std::string_view key) {
  // from_chars takes no leading plus, so one is dropped: "+16" gives 16. The whole key must be
  // digits, so "64x64" gives 0, as does a number too large for 32 bits.
  if (key.starts_with('+')) key.remove_prefix(1);
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
  return ec == std::errc() && end == key.data() + key.size() && !key.empty() ? n : 0;
}

std::optional<Declared> from_fabric(const ZipArchive& archive) {
  auto doc = read_json_entry(archive, "fabric.mod.json");
  if (!doc) return std::nullopt;
  return Declared{first_text(&*doc, "name", "id"), json_text(member(&*doc, "version")),
                  icon_path(member(&*doc, "icon"))};
}

// The id and version sit directly in quilt_loader, the name and icon one level deeper in its
// metadata object. If either object is missing, member passes the null on and those fields stay
// empty.
std::optional<Declared> from_quilt(const ZipArchive& archive) {
  auto doc = read_json_entry(archive, "quilt.mod.json");
  if (!doc) return std::nullopt;
  const Json* loader = member(&*doc, "quilt_loader");
  const Json* meta = member(loader, "metadata");
  auto title = json_text(member(meta, "name"));
  if (!title) title = json_text(member(loader, "id"));
  return Declared{title, json_text(member(loader, "version")), icon_path(member(meta, "icon"))};
}

// The first line that starts with the key decides, with the case of the key as written here. Lines
// are cut at '\n', so the '\r' of a CRLF file is still there and goes with the trimmed spaces:
// "Implementation-Version: 1.2\r" gives "1.2".
std::optional<std::string> manifest_version(const ZipArchive& archive) {
  auto text = read_text_entry(archive, "META-INF/MANIFEST.MF");
  if (!text) return std::nullopt;
  constexpr std::string_view kKey = "Implementation-Version:";
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    // Without a further newline the rest becomes empty, which ends the loop after the last line.
    rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    const auto is_space = [](char c) {
      return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    return std::string(line);
  }
  return std::nullopt;
}

// The NeoForge file wins when both exist; mods.toml is read only if the first entry cannot be.
// Only the first table of the mods array is described, even if the jar declares several mods.
std::optional<Declared> from_mods_toml(const ZipArchive& archive) {
  auto text = read_text_entry(archive, "META-INF/neoforge.mods.toml");
  if (!text) text = read_text_entry(archive, "META-INF/mods.toml");
  if (!text) return std::nullopt;
  toml::table doc;
  // toml::parse throws on bad syntax here; catching it lets read_about go on to mcmod.info.
  try {
    doc = toml::parse(*text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  const toml::array* mods = doc["mods"].as_array();
  if (mods == nullptr || mods->empty()) return std::nullopt;
  const toml::node_view<const toml::node> first{(*mods)[0]};
  Declared out;
  if (auto name = first["displayName"].value<std::string>()) {
    out.title = *name;
  } else if (auto id = first["modId"].value<std::string>()) {
    out.title = *id;
  }
  auto version = first["version"].value<std::string>();
  // A version such as "${file.jarVersion}" is a placeholder, not a version, so the manifest of the
  // jar is asked instead, as it is when the version is missing.
  if (version && version->find("${") == std::string::npos) {
    out.version = *version;
  } else {
    out.version = manifest_version(archive);
  }
  if (auto logo = first["logoFile"].value<std::string>()) {
    // The logo may stand in the mod's own table or at the top of the document; the mod's own comes
    // first.
    out.icon = *logo;
  } else if (auto top = doc["logoFile"].value<std::string>()) {
    out.icon = *top;
  }
  return out;
}

// The mod list is either the document itself or its modList member. If neither holds an entry,
// first stays null and all three fields come out empty.
std::optional<Declared> from_mcmod_info(const ZipArchive& archive) {
  auto doc = read_json_entry(archive, "mcmod.info");
  if (!doc) return std::nullopt;
  const Json* first = nullptr;
  if (doc->is_array() && !doc->empty()) {
    first = &(*doc)[0];
  } else if (const Json* list = member(&*doc, "modList"); list && list->is_array() && !list->empty()) {
    first = &(*list)[0];
  }
  return Declared{first_text(first, "name", "modid"), json_text(member(first, "version")),
                  json_text(member(first, "logoFile"))};
}

// Declared paths may start at the root, while look-ups need the exact entry name:
// ".//assets/a.png" first loses "./", then "/", and becomes "assets/a.png".
std::string strip_leading_slashes(std::string path) {
  std::string_view view = path;
  while (view.starts_with("./")) view.remove_prefix(2);
  while (view.starts_with('/')) view.remove_prefix(1);
  return std::string(view);
}

bool is_blank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_unicode_space(next_code_point(text, i))) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> read_entry_capped(const ZipArchive& archive, std::string_view name,
                                             std::uint64_t limit) {
  auto bytes = archive.read_entry(name, limit);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<std::string> json_text(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  return text;
}

// With {"128": "b.png", "16": "a.png"} the keys are compared as numbers, so 128 wins and the
// answer is "b.png". If the winning value is not a non-empty string the answer is none; no smaller
// size is tried.
std::optional<std::string> icon_path(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) return json_text(value);
  if (!value->is_object() || value->empty()) return std::nullopt;
  // Keys come sorted, so among equal sizes the last key wins with >=.
  const Json* best = nullptr;
  std::uint32_t best_size = 0;
  for (auto it = value->begin(); it != value->end(); ++it) {
    const std::uint32_t size = size_key(it.key());
    if (best == nullptr || size >= best_size) {
      best = &it.value();
      best_size = size;
    }
  }
  return json_text(best);
}

std::optional<Json> read_json_entry(const ZipArchive& archive, std::string_view name) {
  auto bytes = read_entry_capped(archive, name, kMetadataEntryLimit);
  if (!bytes) return std::nullopt;
  const std::string text = utf8_lossy(*bytes);
  std::string cleaned;
  cleaned.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Goes by code point because the bytes 0x80 to 0x9F also occur inside longer UTF-8 sequences,
    // which a replacement by byte would break. A raw line break inside a string, which strict JSON
    // forbids, becomes a space and parses.
    const char32_t cp = next_code_point(text, i);
    if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) {
      cleaned += ' ';
    } else {
      append_utf8(cleaned, cp);
    }
  }
  std::string_view view = cleaned;
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (view.starts_with(kBom)) view.remove_prefix(kBom.size());
  // The false turns exceptions off; a syntax error then yields a discarded value, tested below.
  Json doc = Json::parse(view, nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

std::optional<std::string> icon_data_url(const ZipArchive& archive, std::string_view name) {
  auto bytes = read_entry_capped(archive, name, kIconEntryLimit);
  if (!bytes) return std::nullopt;
  return icon_data_url_from_bytes(*bytes);
}

About read_about(const ZipArchive& archive) {
  std::optional<Declared> declared = from_fabric(archive);
  if (!declared) declared = from_quilt(archive);
  if (!declared) declared = from_mods_toml(archive);
  if (!declared) declared = from_mcmod_info(archive);
  Declared found = declared.value_or(Declared{});

  About about;
  if (found.icon) about.icon = icon_data_url(archive, strip_leading_slashes(*found.icon));
  // Reached with an icon already set only if the declared one could be read and converted.
  // Otherwise the first of these names that gives a picture is taken.
  for (const char* candidate : {"pack.png", "icon.png", "logo.png", "assets/icon.png"}) {
    if (about.icon) break;
    about.icon = icon_data_url(archive, candidate);
  }
  if (found.title && !is_blank(*found.title)) about.title = found.title;
  // Checked here for all formats, since a JSON document can hold an unfilled "${version}" too.
  if (found.version && found.version->find("${") == std::string::npos) about.version = found.version;
  return about;
}

}  // namespace launcher_core
