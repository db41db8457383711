#pragma once
// The picture slots of an instance's look.

#include <optional>
#include <string_view>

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

}  // namespace launcher_core
