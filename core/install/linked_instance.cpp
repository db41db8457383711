#include "core/install/linked_instance.h"

#include "core/fs/files.h"

namespace launcher_core::install {

namespace {

// The cloud library manifest of the linked instance.
Status fetch_library_manifest(const Launcher&, const Remote&, std::stop_token) {
  return fail(ErrorKind::CloudNotConfigured);
}

}  // namespace

Result<Instance> update_linked_instance(const Launcher& launcher, const Instance& instance, const ProgressFn&,
                                        bool, std::stop_token stop) {
  if (!instance.remote) return instance;
  auto fetched = fetch_library_manifest(launcher, *instance.remote, stop);
  if (!fetched) {
    if (fetched.error().kind() != ErrorKind::Network) return fail(std::move(fetched).error());
    LC_TRY(offline_install_allowed(instance, unix_now(), fetched.error()));
  }
  return instance;
}

Status offline_install_allowed(const Instance& instance, std::uint64_t now,
                               const LauncherError& network_error) {
  if (!instance.remote || !instance.installed || instance.remote->visibility != "public") {
    return fail(network_error);
  }
  const Remote& link = *instance.remote;
  if ((link.starts && now < *link.starts) || (link.ends && now >= *link.ends)) {
    return fail(ErrorKind::Cloud, "notYet");
  }
  return {};
}

}  // namespace launcher_core::install
