#pragma once
// Loader names as other launchers and pack formats write them: a bare word
// ("Forge") or a tag joining the word and a version ("forge-47.2.0",
// sometimes with the game version repeated around it).

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/loaders/loader_kind.h"

namespace launcher_core {

// A loader as a document of another program names it (a component uid, a
// dependency key); tables of these are tried in order.
struct LoaderName {
  std::string_view name;
  LoaderKind kind;
};

// The kind whose word equals the lower-cased text; vanilla is never named.
std::optional<LoaderKind> parse_loader_kind(std::string_view word);

// (vanilla, none) for no tag, a tag without "-" or an unknown word; otherwise
// the kind and the version with repetitions of the game version stripped
// from both ends ("forge-1.20.1-47.2.0" for 1.20.1 gives forge 47.2.0).
std::pair<LoaderKind, std::optional<std::string>> parse_loader_tag(const std::optional<std::string>& tag,
                                                                   std::string_view game_version);

}  // namespace launcher_core
