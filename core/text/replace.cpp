/*
 * Replaces in place, resuming after each inserted text, so "a" to "aa" ends.
 */
#include "core/text/replace.h"

namespace launcher_core {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // An empty pattern matches at any position, so the loop would never finish.
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

}  // namespace launcher_core
