#pragma once
// The mod loaders an instance can run, and an instance's choice of one.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/json/json_value.h"
#include "core/text/word_enum.h"

namespace launcher_core {

// Vanilla means no loader at all: no loader version, no profile.
enum class LoaderKind { Vanilla, Fabric, Forge, Neoforge, Quilt };

inline constexpr WordEnum<LoaderKind, 5> kLoaderKindWords{{"vanilla", "fabric", "forge", "neoforge", "quilt"}};

// "vanilla", "fabric", "forge", "neoforge", "quilt".
std::string_view loader_kind_word(LoaderKind kind);
// The kind for its exact lower-case word, or none.
std::optional<LoaderKind> loader_kind_from_word(std::string_view word);
// The kind's word as a JSON string, as the cloud service receives it.
nlohmann::json loader_kind_name(LoaderKind kind);
// Only the five exact words read; the error names all five.
Result<LoaderKind> read_loader_kind(const json::Value& value);

struct Loader {
  LoaderKind kind = LoaderKind::Vanilla;
  std::optional<std::string> version;
  bool operator==(const Loader&) const = default;
};

}  // namespace launcher_core
