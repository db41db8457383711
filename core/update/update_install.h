#pragma once
// Bringing a proven update onto disk and putting it in place of the running
// AppImage. The running file is replaced in one rename, and only by a
// complete copy whose bytes carry the signed digest, so it is never left
// half-written or unchecked.

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string_view>

#include "core/error.h"
#include "core/launcher.h"
#include "core/progress.h"
#include "core/update/update_record.h"

namespace launcher_core {

// cache/updates/Vantorel-<version>.AppImage; Data when the version is not one
// safe path segment.
Result<std::filesystem::path> update_download_path(const std::filesystem::path& data_dir,
                                                   std::string_view version);

// Downloads the update's file with its length and SHA-256 checked (a copy
// already there is kept when both match) and gives its path.
Result<std::filesystem::path> download_update(const Launcher& launcher, const Update& update,
                                              const ProgressFn& progress, std::stop_token stop = {});

// Where this process runs from, as the AppImage runtime tells it.
struct AppImageEnvironment {
  std::optional<std::filesystem::path> app_image;  // $APPIMAGE: the image file, links resolved
  std::optional<std::filesystem::path> app_dir;    // $APPDIR: where the image is mounted
  std::filesystem::path executable;                // the running program, links resolved
};

// The file an update may replace: $APPIMAGE when it names a regular file (no
// link, no folder) that carries the AppImage mark, and the running program
// lies inside $APPDIR. Anything else, an $APPIMAGE inherited from another
// AppImage's environment among them, is NotFound "the AppImage that is
// running": updating is not possible here.
Result<std::filesystem::path> app_image_to_replace(const AppImageEnvironment& environment);

// The AppImage's name with its last extension replaced by "new" (added when
// it has none): /opt/app/run.AppImage and /opt/app/run both give /opt/app/run.new.
std::filesystem::path replacement_path(const std::filesystem::path& app_image);

// Copies the download beside the AppImage under replacement_path, checks
// that the bytes copied have the digest, makes the copy rwxr-xr-x, flushes it
// and renames it over the AppImage. Io on a file-system failure, Integrity
// when the bytes differ from the digest; either way the AppImage is untouched.
Status replace_app_image(const std::filesystem::path& download, const std::filesystem::path& app_image,
                         std::string_view sha256);

}  // namespace launcher_core
