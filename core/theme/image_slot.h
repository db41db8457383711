#pragma once
// The picture slots of an instance's look.

#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/json/json_value.h"
#include "core/json/record.h"
#include "core/text/word_enum.h"

namespace launcher_core {

enum class ImageSlot { Background, Banner, Logo, Icon };

inline constexpr WordEnum<ImageSlot, 4> kImageSlotWords{{"background", "banner", "logo", "icon"}};

inline constexpr std::string_view image_slot_word(ImageSlot value) {
  return kImageSlotWords.word(value);
}
inline constexpr std::optional<ImageSlot> image_slot_from_word(std::string_view word) {
  return kImageSlotWords.from_word(word);
}

// Its word, or an object whose one key is the word and whose value is null.
inline Result<ImageSlot> read_image_slot(const json::Value& value) {
  LC_TRY_ASSIGN(const std::size_t index, json::read_word(value, kImageSlotWords.words));
  return static_cast<ImageSlot>(index);
}

}  // namespace launcher_core
