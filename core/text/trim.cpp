/*
 * Makes trimmed or shortened copies of UTF-8 text, moving by whole characters.
 */
#include "core/text/trim.h"

#include "core/text/utf8.h"

namespace launcher_core {

std::string trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seen_text = false;
  for (std::size_t i = 0; i < text.size();) {
    // The start is kept because decoding moves i: begin needs the first non-space's start, end the
    // last one's finish.
    const std::size_t at = i;
    if (!is_unicode_space(next_code_point(text, i))) {
      if (!seen_text) begin = at;
      seen_text = true;
      end = i;
    }
  }
  return std::string(text.substr(begin, end - begin));
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < text.size(); ++n) next_code_point(text, i);
  return std::string(text.substr(0, i));
}

}  // namespace launcher_core
