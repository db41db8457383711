#pragma once
// The loader version an instance gets when it is created or re-versioned.

#include <optional>
#include <string>

#include "core/error.h"
#include "core/launcher.h"
#include "core/loaders/loader_kind.h"

namespace launcher_core {

// Vanilla has no version, whatever was asked for. A requested Fabric, Quilt or
// NeoForge version is taken as given, unchecked. Forge, and every kind without
// a requested version, need the loader's version list, which is not built yet:
// those fail with NotFound "the loader version lists are not available yet".
Result<Loader> resolve_loader_version(const Launcher& launcher, LoaderKind kind, const std::string& minecraft,
                                      const std::optional<std::string>& requested);

}  // namespace launcher_core
