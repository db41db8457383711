#include "core/loaders/loader_kind.h"

#include <array>

namespace launcher_core {
namespace {
constexpr std::array<std::string_view, 5> kWords = {"vanilla", "fabric", "forge", "neoforge", "quilt"};
}

std::string_view loader_kind_word(LoaderKind kind) { return kWords[static_cast<std::size_t>(kind)]; }

std::optional<LoaderKind> loader_kind_from_word(std::string_view word) {
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    if (kWords[i] == word) return static_cast<LoaderKind>(i);
  }
  return std::nullopt;
}

}  // namespace launcher_core
