#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace launcher_core {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the character at i and moves i past it; a malformed sequence gives
// U+FFFD and moves past its first byte (or the bytes read so far).
char32_t next_code_point(std::string_view s, std::size_t& i);
// The text with every malformed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// True when the bytes are well-formed UTF-8 throughout.
bool is_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t cp);
// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);
// Unicode white space (the White_Space property).
bool is_unicode_space(char32_t cp);
// The text without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace launcher_core
