#pragma once
// The two long jobs on an instance: installing (or repairing) its game files,
// and playing: sign-in, installation of what is missing, the launch, the
// watch until the window shows, and the presence process.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/accounts/account_services.h"
#include "core/error.h"
#include "core/instances/instance.h"
#include "core/launch/game_watch.h"
#include "core/launcher.h"
#include "core/progress.h"
#include "core/settings.h"

namespace launcher_core::launch {

using PresenceStarter = std::function<void(const Settings&, const Instance&, std::uint32_t pid)>;

// What play takes from around it, so that tests can replace each part.
struct PlayServices {
  AccountServices accounts;
  std::string discord_app_id;  // empty: no presence
  PresenceStarter start_presence;
  WatchTimes watch;

  // The keyring, the built-in configuration, this program's own executable.
  static PlayServices system();
};

Status install_instance_job(const Launcher& launcher, std::string_view id, bool repair,
                            const ProgressFn& progress, std::stop_token stop = {});

// Once the game has started it is never stopped here: a cancel during the
// watch, or a failure after it, leaves it running.
Status play_job(const Launcher& launcher, const PlayServices& services, std::string_view id,
                const ProgressFn& progress, std::stop_token stop = {});

}  // namespace launcher_core::launch
