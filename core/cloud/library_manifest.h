#pragma once
// The files of a joined instance: the manifest request, and where each
// listed file goes in the instance's game folder with the digest it must have.

#include <filesystem>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/accounts/account_services.h"
#include "core/cloud/library_records.h"
#include "core/error.h"
#include "core/launcher.h"
#include "core/net/download_item.h"

namespace launcher_core {

// GET /api/library/{id} on the player's session.
Result<Manifest> fetch_library_manifest(const Launcher& launcher, const AccountServices& services,
                                        std::string_view id, std::stop_token stop = {});

// One item per file, under the game folder. A path that is not a safe
// relative path, or a file with neither a SHA-256 (64 lower-case hex digits)
// nor a SHA-1 (40), fails the whole list: no file goes onto disk unchecked.
Result<std::vector<DownloadItem>> manifest_downloads(const std::filesystem::path& game_folder,
                                                     const std::vector<RemoteFile>& files);

}  // namespace launcher_core
