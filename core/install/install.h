#pragma once
// Installing and repairing an instance: everything it needs to run brought
// onto disk in one download, then the local file work. One operation with one
// flag: a repair also compares every kept file with its digest.

#include <filesystem>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/accounts/account_services.h"
#include "core/error.h"
#include "core/launcher.h"
#include "core/loaders/profile.h"
#include "core/minecraft/version.h"
#include "core/net/download_item.h"
#include "core/progress.h"

namespace launcher_core::install {

// Under the install lock (reporting queued while waiting, then preparing),
// refused with Running while the instance's game lives. Reports finishing
// before the file work. Gives the merged version the launch uses.
// A joined instance is first brought up to date from the cloud library, on
// the player's cloud session of the services' account.
Result<minecraft::Version> install(const Launcher& launcher, const AccountServices& services,
                                   std::string_view instance_id, const ProgressFn& progress, bool repair,
                                   std::stop_token stop = {});
// The same with the program's keyring, configuration and clock.
Result<minecraft::Version> install(const Launcher& launcher, std::string_view instance_id,
                                   const ProgressFn& progress, bool repair, std::stop_token stop = {});

// Every artifact and Linux natives artifact of the installer's libraries,
// whatever their rules say.
Result<std::vector<DownloadItem>> patching_library_downloads(const std::filesystem::path& data_dir,
                                                             const Endpoints& endpoints,
                                                             std::span<const minecraft::Library> libraries);

}  // namespace launcher_core::install
