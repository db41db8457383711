#pragma once
// Removal of shared game files (versions, libraries, assets, runtimes) that no
// instance needs any more.

#include "core/launcher.h"

namespace launcher_core {

// Starts the removal in the background and returns at once. Called after an
// instance is deleted. The removal itself is not built yet, so for now this
// starts nothing and the shared files stay.
void spawn_clean_up(const Launcher& launcher);

}  // namespace launcher_core
