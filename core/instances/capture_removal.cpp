/*
 * Deletes single screenshots and whole instances, and keeps the album folders under captures/ in
 * step. Both operations ask list_captures: remove_capture drops a kept folder once nothing is
 * listed in it, and keep_captures_and_remove fills one when something is. The latter holds the
 * instance file's lock and keeps a fixed order: check for a running game, write album.json, move
 * the pictures, remove the folder.
 */
#include "core/instances/capture_removal.h"

#include <cerrno>
#include <cstdio>

#include "core/fs/change_steps.h"
#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/fs/rename_no_replace.h"
#include "core/instances/albums.h"
#include "core/instances/capture_paths.h"
#include "core/instances/instance_store.h"
#include "core/instances/thumbnails.h"
#include "core/instances/transient_folders.h"

namespace launcher_core {

namespace fs = std::filesystem;

namespace {

Status remove_folder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec) return fail_io(ec);
  return {};
}

}  // namespace

Status remove_capture(const fs::path& data, std::string_view album, std::string_view file) {
  LC_TRY_ASSIGN(const fs::path path, capture_path(data, album, file));
  if (std::remove(path.c_str()) != 0) return fail_errno(errno);
  // Most often there is no thumbnail yet; nothing to report then.
  if (auto thumbnail = thumbnail_file(data, album, file)) std::remove(thumbnail->c_str());
  LC_TRY_ASSIGN(const fs::path kept, captures_dir(data, album));
  // album.json is not listed as a capture, so a folder that holds just that file counts as empty.
  if (path_exists(kept) && list_captures(kept).empty()) LC_TRY(remove_folder(kept));
  return {};
}

Status keep_captures_and_remove(const fs::path& data, std::string_view id) {
  LC_TRY_ASSIGN(const fs::path file, instance_file(data, id));
  // Held to the end, so that no change saved meanwhile brings the folder back.
  const PathLock lock(file);
  LC_TRY_ASSIGN(const Instance instance, load_instance(data, id));
  if (instance.process && is_game_running(*instance.process)) return fail(ErrorKind::Running);
  LC_TRY_ASSIGN(const fs::path shots, screenshots_dir(data, id));
  const std::vector<Capture> captures = list_captures(shots);
  if (!captures.empty()) {
    LC_TRY_ASSIGN(const fs::path album, captures_dir(data, id));
    // Written before the first move because list_albums skips a folder without a readable
    // album.json; a stop halfway then still shows the pictures already moved.
    LC_TRY(write_json_atomic(album / "album.json", kept_album_to_json(KeptAlbum{instance.name})));
    change_step("album written");
    for (const Capture& capture : captures) {
      const fs::path from = shots / capture.file;
      const fs::path to = album / capture.file;
      // A failure returns with earlier pictures already in the album; a later call lists and moves
      // the rest.
      if (std::rename(from.c_str(), to.c_str()) != 0) return fail_errno(errno);
      change_step("screenshot moved");
    }
  }
  LC_TRY_ASSIGN(const fs::path folder, instance_dir(data, id));
  // Before the rename nothing is lost; after it nothing lists.
  return remove_instance_folder(data, folder);
}

}  // namespace launcher_core
