/*
 * Settles a loader version without any request: the launcher and game version go unused, and
 * vanilla is tested first so that it drops a requested version.
 */
#include "core/loaders/loader_resolution.h"

namespace launcher_core {

Result<Loader> resolve_loader_version(const Launcher& /*launcher*/, LoaderKind kind,
                                      const std::string& /*minecraft*/,
                                      const std::optional<std::string>& requested) {
  if (kind == LoaderKind::Vanilla) return Loader{kind, std::nullopt};
  if (requested && kind != LoaderKind::Forge) return Loader{kind, *requested};
  return fail(ErrorKind::NotFound, "the loader version lists are not available yet");
}

}  // namespace launcher_core
