/*
 * Collects screenshots from live instances and kept folders into one list and turns that list into
 * JSON. list_albums drives it: for each source it calls list_captures, which filters and sorts one
 * folder, and albums without captures are dropped at the end. Kept folders get their name through
 * parse_kept_album, the reader for what kept_album_to_json writes. Nothing is cached, so a call
 * shows the disk as it is then.
 */
#include "core/instances/albums.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/instances/capture_paths.h"
#include "core/instances/instance_store.h"
#include "core/json/read.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace fs = std::filesystem;
using Ordered = nlohmann::ordered_json;

Result<KeptAlbum> parse_kept_album(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct KeptAlbum"));
  KeptAlbum album;
  LC_TRY_ASSIGN(album.name, r.required<std::string>("name", json::read_string));
  return album;
}

Ordered kept_album_to_json(const KeptAlbum& album) {
  Ordered o = Ordered::object();
  o["name"] = album.name;
  return o;
}

std::vector<Capture> list_captures(const OpenedFolder& folder) {
  std::vector<Capture> out;
  for (std::string& name : folder.names()) {
    // Names end up in JSON text, and nlohmann's dump throws by default on invalid UTF-8, so such
    // files are left out.
    if (!is_valid_utf8(name) || !is_png_name(name)) continue;
    const auto st = folder.entry_status(name);
    // A time before 1970 is refused because the cast to unsigned would wrap: -1 would become
    // 18446744073709551615 and sort as the newest.
    if (!st || !S_ISREG(st->st_mode) || st->st_mtim.tv_sec < 0) continue;
    out.push_back(Capture{std::move(name), static_cast<std::uint64_t>(st->st_mtim.tv_sec)});
  }
  // With a.png and b.png taken at 100 and c.png at 200, the order is c, b, a.
  std::sort(out.begin(), out.end(), [](const Capture& a, const Capture& b) {
    if (a.taken != b.taken) return a.taken > b.taken;
    return a.file > b.file;
  });
  return out;
}

std::vector<Capture> list_captures(const fs::path& folder) {
  // Only listed here, so a screenshots folder the player made a link is followed.
  auto opened = OpenedFolder::open(folder, LastLink::Followed);
  if (!opened) return {};
  return list_captures(*opened);
}

Result<std::vector<Album>> list_albums(const fs::path& data) {
  std::vector<Album> albums;
  for (const Instance& instance : list_instances(data)) {
    LC_TRY_ASSIGN(const fs::path shots, screenshots_dir(data, instance.id));
    albums.push_back(Album{instance.id, instance.name, false, list_captures(shots)});
  }
  std::error_code ec;
  // Without a captures folder the constructor sets ec and the loop never starts; an error while
  // stepping ends the loop and keeps the albums found so far.
  fs::directory_iterator it(data / "captures", ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    auto text = read_file(it->path() / "album.json");
    if (!text) continue;
    auto kept = parse_kept_album(*text);
    if (!kept) continue;
    albums.push_back(Album{utf8_lossy(it->path().filename().string()), std::move(kept->name), true,
                           list_captures(it->path())});
  }
  std::erase_if(albums, [](const Album& album) { return album.captures.empty(); });
  return albums;
}

Ordered albums_to_json(const std::vector<Album>& albums) {
  Ordered out = Ordered::array();
  for (const Album& album : albums) {
    Ordered captures = Ordered::array();
    for (const Capture& capture : album.captures) {
      Ordered c = Ordered::object();
      c["file"] = capture.file;
      c["taken"] = capture.taken;
      captures.push_back(std::move(c));
    }
    Ordered a = Ordered::object();
    a["id"] = album.id;
    a["name"] = album.name;
    a["deleted"] = album.deleted;
    a["captures"] = std::move(captures);
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace launcher_core
