#pragma once
// The closet: skins kept on this computer apart from the profile. skins.json
// lists the entries newest first; skins/<id>.png holds each entry's picture
// exactly as it was saved.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/closet/skin_model.h"
#include "core/error.h"

namespace launcher_core {

// The longest name an entry is saved with, in characters.
inline constexpr std::size_t kSkinNameLength = 32;

struct Saved {
  std::string id;
  std::string name;
  SkinModel model = SkinModel::Classic;
  bool operator==(const Saved&) const = default;
};

// An entry as the page gets it, with its picture as a PNG data URL.
struct SavedSkin {
  Saved saved;
  std::string image;
};

// A picture the user chose, before it is saved.
struct PickedSkin {
  std::string name;
  SkinModel model = SkinModel::Classic;
  std::string image;
};

std::filesystem::path closet_file(const std::filesystem::path& data);
// skins/<id>.png; Data "unsafe path segment: {}" for an id that is not one segment.
Result<std::filesystem::path> skin_file_path(const std::filesystem::path& data, std::string_view id);

// An absent skins.json is an empty closet; one that cannot be read is Io, one
// that is not a list of entries (an empty file too) is Data.
Result<std::vector<Saved>> read_closet(const std::filesystem::path& data);
Result<std::vector<Saved>> parse_closet(std::string_view text);
Status write_closet(const std::filesystem::path& file, const std::vector<Saved>& list);

const Saved* find_saved(const std::vector<Saved>& list, std::string_view id);

// The name as stored: trimmed of white space, then its first 32 characters.
std::string closet_name(std::string_view name);

// Saves a skin from the page: the picture first (InvalidSkin before anything
// is written; then through a temporary name), then the entry, replacing one
// of the same id in place or going first, both under the closet's lock.
// Answers the entry's id (a new random one when none is given).
Result<std::string> store_skin(const std::filesystem::path& data, const std::optional<std::string>& id,
                               std::string_view name, SkinModel model, std::string_view image);

// The entries whose picture reads, in list order; the others are left out quietly.
std::vector<SavedSkin> saved_skin_entries(const std::vector<Saved>& list, const std::filesystem::path& data);

// Removes every entry of the id, then its picture. A missing picture is Io
// although the list no longer holds the entry.
Status delete_saved_skin(const std::filesystem::path& data, std::string_view id);

// The chosen file as a skin: InvalidSkin unless it is a 64x64 or 64x32 PNG.
Result<PickedSkin> picked_skin(const std::filesystem::path& file);

nlohmann::ordered_json saved_skins_to_json(const std::vector<SavedSkin>& skins);
nlohmann::ordered_json picked_skin_to_json(const PickedSkin& skin);

}  // namespace launcher_core
