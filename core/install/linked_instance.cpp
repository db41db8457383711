/*
 * Refreshes a joined instance before its game files are installed. update_linked_instance goes
 * from the cloud manifest to the status check, the file list, the updated record and finally the
 * downloads, so a refused status or a bad path ends it before anything local changes. When the
 * cloud cannot be reached, offline_install_allowed decides from the local record alone.
 */
#include "core/install/linked_instance.h"

#include "core/cloud/apply_library_instance.h"
#include "core/cloud/library_manifest.h"
#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/net/download.h"

namespace launcher_core::install {

namespace {

constexpr std::string_view kAvailable = "available";

}  // namespace

Result<Instance> update_linked_instance(const Launcher& launcher, const AccountServices& services,
                                        const Instance& instance, const ProgressFn& progress, bool repair,
                                        std::stop_token stop) {
  if (!instance.remote) return instance;
  auto fetched = fetch_library_manifest(launcher, services, instance.remote->id, stop);
  if (!fetched) {
    // Only a network failure may fall back on the local record; any other error is passed on, so
    // an answer from the cloud is not overridden by old data.
    if (fetched.error().kind() != ErrorKind::Network) return fail(std::move(fetched).error());
    LC_TRY(offline_install_allowed(instance, unix_now(), fetched.error()));
    return instance;
  }
  if (fetched->instance.status != kAvailable) return fail(ErrorKind::Cloud, "notYet");
  LC_TRY_ASSIGN(const std::filesystem::path game, game_dir(launcher.data_dir(), instance.id));
  // Every path and digest is checked before the record changes or a file arrives.
  LC_TRY_ASSIGN(std::vector<DownloadItem> files, manifest_downloads(game, fetched->files));
  LC_TRY_ASSIGN(Instance updated, apply_library_instance(launcher, fetched->instance,
                                                         instance.remote->account, instance, stop));
  LC_TRY(download_all(launcher.client(), std::move(files), repair, progress, stop));
  return updated;
}

Status offline_install_allowed(const Instance& instance, std::uint64_t now,
                               const LauncherError& network_error) {
  if (!instance.remote || !instance.installed || instance.remote->visibility != "public") {
    return fail(network_error);
  }
  const Remote& link = *instance.remote;
  // The start belongs to the window and the end does not: with starts 100 and ends 200, 100 and
  // 199 pass while 99 and 200 are refused. A missing bound leaves that side open.
  if ((link.starts && now < *link.starts) || (link.ends && now >= *link.ends)) {
    return fail(ErrorKind::Cloud, "notYet");
  }
  return {};
}

}  // namespace launcher_core::install
