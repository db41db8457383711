#pragma once
// Standard Base64 (alphabet with "+" and "/", "=" fill to a multiple of four).

#include <optional>
#include <string>
#include <string_view>

namespace launcher_core {

std::string base64_encode(std::string_view bytes);

// The bytes of a canonical text only: length a multiple of four, the right
// "=" fill and no stray bits in the last symbol. None otherwise.
std::optional<std::string> base64_decode_canonical(std::string_view text);

}  // namespace launcher_core
