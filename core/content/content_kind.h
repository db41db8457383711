#pragma once
// The kinds of an instance's content, each with its own folder.

#include <array>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/json/record.h"
#include "core/text/word_enum.h"

namespace launcher_core {

enum class ContentKind { Mod, Resourcepack, Shader };

inline constexpr WordEnum<ContentKind, 3> kContentKindWords{{"mod", "resourcepack", "shader"}};

// The kinds in the order their folders are read.
inline constexpr std::array<ContentKind, 3> kContentKinds{ContentKind::Mod, ContentKind::Resourcepack,
                                                          ContentKind::Shader};

inline constexpr std::string_view content_kind_word(ContentKind value) {
  return kContentKindWords.word(value);
}
inline constexpr std::optional<ContentKind> content_kind_from_word(std::string_view word) {
  return kContentKindWords.from_word(word);
}
// Its word, or an object whose one key is the word and whose value is null.
inline Result<ContentKind> read_content_kind(const json::Value& value) {
  LC_TRY_ASSIGN(const std::size_t index, json::read_word(value, kContentKindWords.words));
  return static_cast<ContentKind>(index);
}
// The kind of a repository project type; exact and case-sensitive.
inline constexpr std::optional<ContentKind> parse_kind(std::string_view word) {
  return content_kind_from_word(word);
}

// The folder under the game folder: mods, resourcepacks, shaderpacks.
inline constexpr std::string_view content_folder(ContentKind kind) {
  constexpr std::array<std::string_view, 3> folders{"mods", "resourcepacks", "shaderpacks"};
  return folders[static_cast<std::size_t>(kind)];
}
// The file ending that counts for the kind, compared on the lower-cased name.
inline constexpr std::string_view content_ending(ContentKind kind) {
  return kind == ContentKind::Mod ? ".jar" : ".zip";
}

}  // namespace launcher_core
