#pragma once
// The versions of each loader that exist for one game version, asked of the
// loaders' own services on every call (nothing is cached), and the loader
// version an instance gets when none or a short one is asked for.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/launcher.h"
#include "core/loaders/loader_kind.h"
#include "core/minecraft/version.h"

namespace launcher_core {

// Greatest first by compare_versions (ties keep their order), then every
// version without "-" ahead of every pre-release.
void sort_loader_versions(std::vector<std::string>& versions);
// Greatest first by compare_versions only (Forge lists pre-releases in place).
void sort_versions_descending(std::vector<std::string>& versions);

// A Fabric or Quilt service's answers: the loader versions for a game version
// (an array of {"loader": {"version"}}) and its game versions ({"version"}).
Result<std::vector<std::string>> parse_loader_entries(std::string_view text);
Result<std::vector<std::string>> parse_game_entries(std::string_view text);
// The "promos" of the Forge promotions document.
Result<minecraft::TextMap<std::string>> parse_promotions(std::string_view text);

// base/loader/<minecraft> of a Fabric or Quilt metadata base, fully sorted.
Result<std::vector<std::string>> fabric_loader_versions(const Launcher& launcher, std::string_view base,
                                                        std::string_view minecraft, std::stop_token stop = {});
// base/game: the game versions the service knows, in its own order.
Result<std::vector<std::string>> fabric_game_versions(const Launcher& launcher, std::string_view base,
                                                      std::stop_token stop = {});

// One "<game>-<forge>" version of the Forge repository.
struct ForgeMavenVersion {
  std::string minecraft;
  std::string forge;
  bool operator==(const ForgeMavenVersion&) const = default;
};
// What follows one "<version>" of the metadata, cut at "</version>" and split
// at its first "-"; none without a "-".
std::optional<ForgeMavenVersion> split_maven_version(std::string_view piece);
// Every version of the metadata text in document order. The text is not read
// as XML: the repository writes one plain <version> element per version.
std::vector<ForgeMavenVersion> parse_forge_maven_metadata(std::string_view text);
Result<std::vector<ForgeMavenVersion>> forge_maven_versions(const Launcher& launcher, std::stop_token stop = {});

// The loader versions for the game version, the default first; vanilla has none.
Result<std::vector<std::string>> list_loader_versions(const Launcher& launcher, LoaderKind kind,
                                                      std::string_view minecraft, std::stop_token stop = {});

// The instance's loader: vanilla never has a version; a requested version is
// taken unchecked, except that a Forge version is completed to the listed one
// it starts (10.13.4.1614 → 10.13.4.1614-1.7.10); without a request the first
// listed version, UnsupportedVersion "{kind} {minecraft}" when there is none.
Result<Loader> resolve_loader_version(const Launcher& launcher, LoaderKind kind, std::string_view minecraft,
                                      const std::optional<std::string>& requested, std::stop_token stop = {});

}  // namespace launcher_core
