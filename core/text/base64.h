#pragma once
// Base64 of RFC 4648: the standard alphabet with "=" padding, and the
// URL-safe alphabet without padding.

#include <optional>
#include <string>
#include <string_view>

namespace launcher_core {

enum class Base64Alphabet { Standard, UrlSafeUnpadded };

std::string base64_encode(std::string_view bytes, Base64Alphabet alphabet = Base64Alphabet::Standard);

// Strict standard Base64: a length that is a multiple of four, "=" only as
// the last one or two characters, no white space, and unused low bits of the
// last character zero, so that every byte string has exactly one accepted
// text. None for anything else.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace launcher_core
