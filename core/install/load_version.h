#pragma once
// An instance's game version as the launch needs it: the vendor's document,
// brought onto disk when needed, with the loader's profile laid over it.

#include <optional>
#include <stop_token>

#include "core/error.h"
#include "core/instances/instance.h"
#include "core/launcher.h"
#include "core/loaders/profile.h"
#include "core/minecraft/version.h"

namespace launcher_core::install {

struct LoadedVersion {
  minecraft::Version version;        // merged with the loader's profile
  std::optional<Patching> patching;  // the installer steps still to run
};

// versions/<minecraft>/version.json is used as it is when present and not
// repairing; otherwise it is checked against the manifest's SHA-1 and fetched
// when missing or different. Then the loader's profile is merged in.
Result<LoadedVersion> load_version(const Launcher& launcher, const Instance& instance, bool repair,
                                   std::stop_token stop = {});

// The profile's libraries first, then the version's libraries whose
// maven_key the profile does not list; the profile's game and jvm arguments
// appended; its main class, and its argument line when it has one, replace
// the version's. Everything else stays the game version's.
minecraft::Version merge_loader_profile(minecraft::Version version, const Profile& profile);

}  // namespace launcher_core::install
