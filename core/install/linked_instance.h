#pragma once
// The cloud part of installing an instance joined from the cloud library:
// the linked instance refreshed from its manifest and the manifest's files
// brought into its game folder before any game file.

#include <cstdint>
#include <stop_token>

#include "core/accounts/account_services.h"
#include "core/error.h"
#include "core/instances/instance.h"
#include "core/launcher.h"
#include "core/progress.h"

namespace launcher_core::install {

// Brings a joined instance up to date with its cloud instance (Cloud "notYet"
// unless it is available) and gives the record the installation goes on
// with. A network failure is passed to offline_install_allowed.
Result<Instance> update_linked_instance(const Launcher& launcher, const AccountServices& services,
                                        const Instance& instance, const ProgressFn& progress, bool repair,
                                        std::stop_token stop = {});

// Whether a joined instance may be installed from its local files while the
// cloud cannot be reached: it must be installed and public, and `now` must lie
// inside the link's window. Gives back `network_error` when not installed or
// not public, Cloud "notYet" outside the window.
Status offline_install_allowed(const Instance& instance, std::uint64_t now,
                               const LauncherError& network_error);

}  // namespace launcher_core::install
