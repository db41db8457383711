#pragma once
// The launch profile of an instance's loader, kept as profile.json in the
// loader's own folder (versions/<kind>-<loader version>-<minecraft>): built on
// first use or on a repair, read back otherwise.

#include <optional>
#include <stop_token>
#include <string_view>

#include "core/error.h"
#include "core/launcher.h"
#include "core/loaders/loader_kind.h"
#include "core/loaders/profile.h"

namespace launcher_core {

// None for vanilla and for a loader without a version. A stored profile.json
// that reads is used as it is unless repair is set; one that does not read is
// rebuilt without a report. A failed build leaves the stored file untouched.
Result<std::optional<Profile>> install_loader(const Launcher& launcher, std::string_view minecraft,
                                              const Loader& loader, bool repair, std::stop_token stop = {});

}  // namespace launcher_core
