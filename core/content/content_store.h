#pragma once
// content.json: what the program last learned about each content file of an
// instance (its digest and size, where it came from on Modrinth, what its own
// metadata says, whether the user pinned its version), keyed by
// "<kind folder>/<file>" without any ".disabled" suffix, so one entry serves a
// file in both states.

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/content/content_kind.h"
#include "core/error.h"

namespace launcher_core {

class Launcher;

// Where a file came from on Modrinth.
struct Source {
  std::optional<std::string> project;
  std::optional<std::string> number;
  std::optional<std::string> channel;
  std::string title;
  std::optional<std::string> icon;
  std::string url;
  bool operator==(const Source&) const = default;
};

// What a file's own metadata says; the icon is a PNG data URL.
struct About {
  std::optional<std::string> title;
  std::optional<std::string> version;
  std::optional<std::string> icon;
  bool operator==(const About&) const = default;
};

struct Known {
  std::string sha1;
  // The file's size when sha1 was taken: an entry whose size differs from the
  // file's is stale.
  std::uint64_t size = 0;
  std::optional<Source> source;
  std::optional<About> about;
  bool held = false;
  bool operator==(const Known&) const = default;
};

// Ordered by key, so the file is always written with keys in byte order.
using ContentStore = std::map<std::string, Known, std::less<>>;

// What a switched-off file has appended to its name.
inline constexpr std::string_view kDisabledSuffix = ".disabled";

// "{kind folder}/{file}".
std::string store_key(ContentKind kind, std::string_view file);
// The name with ".disabled" appended.
std::string disabled_name(std::string_view name);

// <game folder>/<kind folder>/<file>, or the same with ".disabled" when
// nothing exists at the plain path. The file must be one safe segment.
Result<std::filesystem::path> content_path(const Launcher& launcher, std::string_view id, ContentKind kind,
                                           std::string_view file);

// instances/<id>/content.json.
Result<std::filesystem::path> content_store_path(const Launcher& launcher, std::string_view id);

// A content.json text: a repeated store key keeps the later entry, a repeated
// key inside an entry fails.
Result<ContentStore> parse_content_store(std::string_view text);
// The text, or null when absent: how content records write absent texts.
nlohmann::ordered_json text_or_null(const std::optional<std::string>& text);

// Every key of every entry, absent values as null.
nlohmann::ordered_json content_store_to_json(const ContentStore& store);

// A missing content.json is an empty store.
Result<ContentStore> read_content_store(const Launcher& launcher, std::string_view id);
Status write_content_store(const Launcher& launcher, std::string_view id, const ContentStore& store);

}  // namespace launcher_core
