#pragma once
// The ready launch profile that the Fabric and Quilt metadata services publish
// for every pair of game and loader version, turned into our `Profile` with
// every library's full address, path and SHA-1. No library is downloaded here.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/launcher.h"
#include "core/loaders/profile.h"

namespace launcher_core {

struct RemoteLibrary {
  std::string name;
  std::string url;  // the repository base that holds it
  std::optional<std::string> sha1;
  std::optional<std::uint64_t> size;
  bool operator==(const RemoteLibrary&) const = default;
};

struct RemoteProfile {
  std::string main_class;
  minecraft::Arguments arguments;
  std::vector<RemoteLibrary> libraries;
  bool operator==(const RemoteProfile&) const = default;
};

Result<RemoteProfile> parse_remote_profile(std::string_view text);

// At most this many checksum look-ups run at once.
inline constexpr std::size_t kLibraryLookups = 8;

// base/loader/<minecraft>/<loader version>/profile/json. Libraries without a
// sha1 get theirs from the repository's ".sha1" file.
Result<Profile> fabric_loader_profile(const Launcher& launcher, std::string_view base, std::string_view minecraft,
                                      std::string_view loader_version, std::stop_token stop = {});

// A repository base without its trailing slashes.
std::string_view without_trailing_slashes(std::string_view base);

}  // namespace launcher_core
