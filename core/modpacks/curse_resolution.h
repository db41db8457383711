#pragma once
// CurseForge packs list only project and file numbers. The program's cloud
// service turns them into names, digests and download addresses, or says
// that a file's author does not allow other programs to download it.

#include <filesystem>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/content/content_store.h"
#include "core/launcher.h"
#include "core/modpacks/import_pack.h"
#include "core/modpacks/import_plan.h"
#include "core/net/download_item.h"

namespace launcher_core {

struct CurseFiles {
  std::vector<DownloadItem> items;                     // under the game folder's content folders
  std::vector<std::pair<std::string, Known>> entries;  // content.json entries of those items
  std::vector<MissingFile> missing;
};

// One POST to "<cloud>/api/curseforge/files", no retry, no credentials.
// CurseForge when no cloud service is configured or it answers other than
// 2xx; Network when the request fails; Data for a body that is no reply or a
// file name that is no safe segment.
Result<CurseFiles> resolve_curse_files(const Launcher& launcher, const std::vector<CurseFile>& files,
                                       const std::filesystem::path& game, std::stop_token stop = {});

// The title a file is listed under: its name up to the last ".".
std::string title_from_file_name(std::string_view name);

}  // namespace launcher_core
