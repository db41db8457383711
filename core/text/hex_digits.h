#pragma once
// Digest texts as the services send them. Digests are compared byte for byte
// elsewhere, so only the lower-case form can ever match a computed one.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace launcher_core {

// Exactly `length` characters, each 0-9 or a-f.
constexpr bool is_lower_hex(std::string_view text, std::size_t length) {
  return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace launcher_core
