#include "core/instances/interrupted_changes.h"

#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "core/fs/files.h"
#include "core/fs/opened_folder.h"
#include "core/fs/paths.h"
#include "core/fs/rename_no_replace.h"
#include "core/instances/albums.h"
#include "core/instances/instance_store.h"

namespace launcher_core {

namespace fs = std::filesystem;

namespace {

void put_back_screenshots(const fs::path& data, const std::string& id, const fs::path& album_path) {
  // An album folder that is a link leads to a folder of the player's own:
  // nothing of it is taken. The instance's own folders may be links, as
  // when it was moved to another disk.
  auto album = OpenedFolder::open(album_path);
  if (!album) return;
  const auto shots = screenshots_dir(data, id);
  if (!shots || !create_folders(*shots)) return;
  for (const Capture& capture : list_captures(*album)) {
    // Never over a screenshot the instance has under the same name.
    (void)rename_no_replace(album->entry_path(capture.file), *shots / capture.file);
  }
  if (!list_captures(*album).empty()) return;
  const std::string record = "album.json";
  (void)album->remove(record);
  (void)album->remove(json_temp_path(record).string());
  // Anything else in the folder stays, and the folder with it; rmdir takes
  // neither a link nor a folder that holds something.
  ::rmdir(album_path.c_str());
}

}  // namespace

void restore_interrupted_deletions(const fs::path& data) {
  std::vector<std::string> ids;
  std::error_code ec;
  for (fs::directory_iterator it(data / "captures", ec), end; !ec && it != end; it.increment(ec)) {
    ids.push_back(it->path().filename().string());
  }
  for (const std::string& id : ids) {
    if (!load_instance(data, id)) continue;
    if (auto album = captures_dir(data, id)) put_back_screenshots(data, id, *album);
  }
}

}  // namespace launcher_core
