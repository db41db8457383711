#pragma once
// Screenshot albums as the page shows them: one per instance with
// screenshots, then one per kept album under captures/ (the screenshots of
// a removed instance, with its name in album.json).

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/fs/opened_folder.h"

namespace launcher_core {

// captures/<album>/album.json: the display name of the instance when it was removed.
struct KeptAlbum {
  std::string name;
  bool operator==(const KeptAlbum&) const = default;
};

Result<KeptAlbum> parse_kept_album(std::string_view text);
nlohmann::ordered_json kept_album_to_json(const KeptAlbum& album);

struct Capture {
  std::string file;
  std::uint64_t taken = 0;  // modification time, whole Unix seconds
  bool operator==(const Capture&) const = default;
};

struct Album {
  std::string id;
  std::string name;
  bool deleted = false;  // a kept album of a removed instance
  std::vector<Capture> captures;
  bool operator==(const Album&) const = default;
};

// The screenshots of a folder, newest first, equal times by file name
// descending. Only PNG-named regular files count (links are left out);
// anything unreadable is skipped. A missing folder has none; the folder
// itself may be a link.
std::vector<Capture> list_captures(const std::filesystem::path& folder);
// The same for a folder already open.
std::vector<Capture> list_captures(const OpenedFolder& folder);

// The instances' albums (newest instance first), then the kept albums in
// folder order; an album without screenshots is left out.
Result<std::vector<Album>> list_albums(const std::filesystem::path& data);

// The page form: [{id, name, deleted, captures: [{file, taken}]}].
nlohmann::ordered_json albums_to_json(const std::vector<Album>& albums);

}  // namespace launcher_core
