#pragma once
// Command bodies of self-update: find_update offers the feed's update when
// the author signed it and it is newer; install_update downloads it as the
// job "update", puts it in place of the running AppImage, starts it and ends
// this process.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "app/commands/command_body.h"
#include "core/update/update_install.h"
#include "core/update/update_record.h"

namespace vantorel::commands {

inline constexpr const char* kUpdateJob = "update";

// The offered update as the page hands it back.
using UpdateArg = launcher_core::Update;
Result<UpdateArg> read_record(std::type_identity<UpdateArg>, const launcher_core::json::Value& value);

// What the update commands take from outside the launcher state; tests give their own.
struct UpdateSetup {
  // Standard Base64 of the author's Ed25519 key; empty switches updates off.
  std::string public_key;
  // $APPIMAGE, $APPDIR and the running program, for the AppImage to replace.
  launcher_core::AppImageEnvironment app_image;
  // Starts the new AppImage once this process has gone.
  std::function<launcher_core::Status(const std::filesystem::path&)> relaunch;
};
// The built-in key, $APPIMAGE and $APPDIR as they are now, /proc/self/exe,
// and relaunch_app_image.
UpdateSetup system_update_setup();

BodyResult find_update(const Launcher& launcher);
BodyResult find_update_using(const Launcher& launcher, const UpdateSetup& setup);
BodyResult install_update(const Launcher& launcher, Jobs& jobs, const UpdateArg& update,
                          const AppHandle& app);
BodyResult install_update_using(const Launcher& launcher, Jobs& jobs, const UpdateArg& update,
                                const AppHandle& app, const UpdateSetup& setup);

// Starts, without waiting, /bin/sh -c 'sleep 1; exec "$0" "$@"' with the
// AppImage as $0, in a process group of its own so that it outlives this one.
launcher_core::Status relaunch_app_image(const std::filesystem::path& app_image);

}  // namespace vantorel::commands
