/*
 * Fetches the file list of a cloud instance and turns it into downloads. The two steps are
 * separate: the first only reads the manifest, and the second makes no request but checks each
 * path and digest before it builds an item.
 */
#include "core/cloud/library_manifest.h"

#include "core/cloud/cloud_address.h"
#include "core/cloud/cloud_request.h"
#include "core/fs/paths.h"
#include "core/text/hex_digits.h"

namespace launcher_core {

namespace {

constexpr std::size_t kSha256Digits = 64;
constexpr std::size_t kSha1Digits = 40;

// The digest the download is checked against; the stronger one when both are given.
Result<std::string> file_digest(const RemoteFile& file) {
  // A malformed SHA-256 fails at once, even beside a good SHA-1, so a damaged record never falls
  // back to the weaker digest.
  if (file.sha256) {
    if (is_lower_hex(*file.sha256, kSha256Digits)) return *file.sha256;
    return fail(ErrorKind::Data, "bad sha256 of " + file.path);
  }
  if (file.sha1) {
    if (is_lower_hex(*file.sha1, kSha1Digits)) return *file.sha1;
    return fail(ErrorKind::Data, "bad sha1 of " + file.path);
  }
  return fail(ErrorKind::Data, "no digest for " + file.path);
}

}  // namespace

Result<Manifest> fetch_library_manifest(const Launcher& launcher, const AccountServices& services,
                                        std::string_view id, std::stop_token stop) {
  LC_TRY_ASSIGN(std::string path, cloud_path("/api/library", id));
  return cloud_request_as<Manifest>(launcher, services, cloud_json_request("GET", std::move(path)),
                                    read_manifest, stop);
}

Result<std::vector<DownloadItem>> manifest_downloads(const std::filesystem::path& game_folder,
                                                     const std::vector<RemoteFile>& files) {
  std::vector<DownloadItem> items;
  items.reserve(files.size());
  for (const RemoteFile& file : files) {
    // The check must come before the join below: joining an absolute path with "/" would discard
    // the game folder and keep only the listed path.
    LC_TRY_ASSIGN(const std::filesystem::path relative, safe_relative_path(file.path));
    LC_TRY_ASSIGN(std::string digest, file_digest(file));
    items.push_back({file.size, file.url, game_folder / relative, std::move(digest)});
  }
  return items;
}

}  // namespace launcher_core
