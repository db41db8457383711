#pragma once
// What a content file says about itself: title, version and icon from the
// metadata of Fabric, Quilt, NeoForge and Forge mods or the old mcmod.info,
// and an icon picture found in the archive. Every failure only leaves a
// field empty.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/content/content_store.h"
#include "core/fs/zip_archive.h"

namespace launcher_core {

inline constexpr std::uint64_t kMetadataEntryLimit = 1024 * 1024;
inline constexpr std::uint64_t kIconEntryLimit = 8 * 1024 * 1024;

// The decompressed bytes of the entry of exactly this name; none when it is
// absent, larger than `limit` bytes, or cannot be read.
std::optional<std::string> read_entry_capped(const ZipArchive& archive, std::string_view name,
                                             std::uint64_t limit);

// The text when the value is a non-empty string.
std::optional<std::string> json_text(const nlohmann::json* value);
// A path, or of a size -> path object the path of the largest size.
std::optional<std::string> icon_path(const nlohmann::json* value);
// An entry of at most 1 MiB parsed as JSON after control characters became
// spaces and leading byte-order marks were dropped.
std::optional<nlohmann::json> read_json_entry(const ZipArchive& archive, std::string_view name);
// The entry (at most 8 MiB) as a 96 by 96 PNG data URL.
std::optional<std::string> icon_data_url(const ZipArchive& archive, std::string_view name);

// The About of an open archive; the first metadata document found decides.
About read_about(const ZipArchive& archive);

}  // namespace launcher_core
