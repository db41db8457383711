#pragma once
#include <string>
#include <string_view>

namespace launcher_core {

// The first `count` characters (code points) of UTF-8 text; a malformed
// sequence counts as one character.
std::string first_characters(std::string_view text, std::size_t count);

}  // namespace launcher_core
