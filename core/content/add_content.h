#pragma once
// Adding a Modrinth project to an instance: the version that fits the
// instance, its required dependencies followed transitively (projects the
// instance has are skipped), each primary file downloaded into its kind
// folder, verified, and recorded in content.json with its Source.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/content/content_kind.h"
#include "core/error.h"
#include "core/instances/instance.h"
#include "core/modrinth/records.h"

namespace launcher_core {

class Launcher;

// The Fabric API project, which the page offers to add with one button.
inline constexpr std::string_view kFabricApiProject = "P7dR8mSH";

using ProjectSet = std::set<std::string, std::less<>>;

// The repository's loader words for mods of an instance with this loader.
std::vector<std::string> mod_loaders(LoaderKind kind);

// The first release, else the first beta, else the first alpha of a list
// taken as newest first.
std::optional<modrinth::Version> recommended_version(const std::vector<modrinth::Version>& versions);

// The versions of the project that fit the instance (never empty):
// NotFound (the id) for an unknown project or one of no content kind,
// UnsupportedVersion (its title) when none fits.
Result<std::vector<modrinth::Version>> compatible_versions(const Launcher& launcher, const Instance& instance,
                                                           std::string_view project);

// The project's version (the given one, else the recommended one) followed by
// the required dependencies whose projects are not in `seen`, in the order a
// first-in first-out walk reaches them. `seen` grows with every project taken.
Result<std::vector<modrinth::Version>> resolve_versions(const Launcher& launcher, const Instance& instance,
                                                        std::string_view project,
                                                        const std::optional<std::string>& version,
                                                        ProjectSet& seen);

// Downloads and records each version's primary file, one after another, each
// under the instance's ContentFilesLock; a failure keeps what was installed
// before it.
Status install_versions(const Launcher& launcher, std::string_view id,
                        const std::vector<modrinth::Version>& versions);

// The whole addition, refused for a running or managed instance.
Status add_project(const Launcher& launcher, std::string_view id, std::string_view project);

}  // namespace launcher_core
