#pragma once
// What the instance commands do to instance records: create one, rename it or
// set its memory, and move it to another game or loader version. None of
// them installs anything; the page starts an installation afterwards.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/instances/instance.h"
#include "core/launcher.h"
#include "core/loaders/loader_kind.h"

namespace launcher_core {

// Chooses the loader version for a game version and an optional requested
// version. Left empty, resolve_loader_version of the loader module is used.
using LoaderResolver = std::function<Result<Loader>(LoaderKind kind, const std::string& minecraft,
                                                    const std::optional<std::string>& requested)>;

// A new, not yet installed instance with its empty game folder, in a folder
// named after the normalised name (place_new_instance). The game version must
// be one the vendor's version list has (UnsupportedVersion carrying it otherwise).
Result<Instance> create_instance_record(const Launcher& launcher, std::string_view name,
                                        const std::string& minecraft, LoaderKind kind,
                                        const std::optional<std::string>& loader_version,
                                        const LoaderResolver& resolve = {});

// Called with a new instance's folder while it is still under its transient
// name, to put into it what the instance holds beyond its empty game folder
// and to complete the record.
using NewInstanceFill = std::function<Status(const std::filesystem::path& folder, Instance& instance)>;

// Makes a new instance from its record: its folder is built under a
// transient name (the empty game folder, then what `fill` adds, then
// instance.json) and takes a free name for the display name in one rename
// that never replaces another folder. A failure or a kill on the way leaves
// no folder under an instance's name, only the transient one, which goes at
// the next start-up. Gives the record with its id.
Result<Instance> place_new_instance(const std::filesystem::path& data, Instance instance,
                                    const NewInstanceFill& fill = {});

// The memory an instance may ask for: at least 1024 MiB, at most `max_mb`.
std::uint32_t bounded_memory_mb(std::uint32_t requested, std::uint32_t max_mb);

// Sets the display name (kept as it is for a joined cloud instance) and the
// memory (none: the settings' memory applies). Allowed while the game runs.
Result<Instance> edit_instance_record(const std::filesystem::path& data, std::string_view id,
                                      std::string_view name, std::optional<std::uint32_t> memory_mb,
                                      std::uint32_t max_memory_mb);

// Replaces the game version and the whole loader and marks the instance as
// not installed. Refused while its game runs and for a joined instance.
Result<Instance> change_instance_version(const Launcher& launcher, std::string_view id,
                                         const std::string& minecraft, LoaderKind kind,
                                         const std::optional<std::string>& loader_version,
                                         const LoaderResolver& resolve = {});

}  // namespace launcher_core
