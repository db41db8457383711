#pragma once
// The arm model of a skin.

#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/json/json_value.h"
#include "core/json/record.h"
#include "core/text/word_enum.h"

namespace launcher_core {

enum class SkinModel { Classic, Slim };

inline constexpr WordEnum<SkinModel, 2> kSkinModelWords{{"classic", "slim"}};

inline constexpr std::string_view skin_model_word(SkinModel value) {
  return kSkinModelWords.word(value);
}
inline constexpr std::optional<SkinModel> skin_model_from_word(std::string_view word) {
  return kSkinModelWords.from_word(word);
}

// Its word, or an object whose one key is the word and whose value is null.
inline Result<SkinModel> read_skin_model(const json::Value& value) {
  LC_TRY_ASSIGN(const std::size_t index, json::read_word(value, kSkinModelWords.words));
  return static_cast<SkinModel>(index);
}

}  // namespace launcher_core
