/*
 * Ties the two arm models to their words, in both directions through one table.
 */
#pragma once
// The arm model of a skin.

#include <optional>
#include <string_view>

#include "core/text/word_enum.h"

namespace launcher_core {

enum class SkinModel { Classic, Slim };

// The words stand in the order of the enumerators; keep both in step.
inline constexpr WordEnum<SkinModel, 2> kSkinModelWords{{"classic", "slim"}};

inline constexpr std::string_view skin_model_word(SkinModel value) {
  return kSkinModelWords.word(value);
}
inline constexpr std::optional<SkinModel> skin_model_from_word(std::string_view word) {
  return kSkinModelWords.from_word(word);
}

}  // namespace launcher_core
