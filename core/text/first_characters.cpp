/*
 * Cuts UTF-8 text by stepping over whole characters, so a well-formed one is never split; shorter
 * text comes back entire.
 */
#include "core/text/first_characters.h"

#include "core/text/utf8.h"

namespace launcher_core {

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < text.size(); ++n) next_code_point(text, i);
  return std::string(text.substr(0, i));
}

}  // namespace launcher_core
