#pragma once
// The kinds of an instance's content, each with its own folder.

#include <optional>
#include <string_view>

#include "core/text/word_enum.h"

namespace launcher_core {

enum class ContentKind { Mod, Resourcepack, Shader };

inline constexpr WordEnum<ContentKind, 3> kContentKindWords{{"mod", "resourcepack", "shader"}};

inline constexpr std::string_view content_kind_word(ContentKind value) {
  return kContentKindWords.word(value);
}
inline constexpr std::optional<ContentKind> content_kind_from_word(std::string_view word) {
  return kContentKindWords.from_word(word);
}

}  // namespace launcher_core
