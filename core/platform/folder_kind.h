#pragma once
// The folders the page can ask the desktop to open.

#include <optional>
#include <string_view>

#include "core/text/word_enum.h"

namespace launcher_core {

enum class FolderKind { Instance, Captures, Data };

inline constexpr WordEnum<FolderKind, 3> kFolderKindWords{{"instance", "captures", "data"}};

inline constexpr std::string_view folder_kind_word(FolderKind value) {
  return kFolderKindWords.word(value);
}
inline constexpr std::optional<FolderKind> folder_kind_from_word(std::string_view word) {
  return kFolderKindWords.from_word(word);
}

}  // namespace launcher_core
