#pragma once
// The mod loaders an instance can run, and an instance's choice of one.

#include <optional>
#include <string>
#include <string_view>

namespace launcher_core {

enum class LoaderKind { Vanilla, Fabric, Forge, Neoforge, Quilt };

// "vanilla", "fabric", "forge", "neoforge", "quilt".
std::string_view loader_kind_word(LoaderKind kind);
// The kind for its exact lower-case word, or none.
std::optional<LoaderKind> loader_kind_from_word(std::string_view word);

struct Loader {
  LoaderKind kind = LoaderKind::Vanilla;
  std::optional<std::string> version;
  bool operator==(const Loader&) const = default;
};

}  // namespace launcher_core
