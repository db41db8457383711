/*
 * Decodes, encodes, checks and trims UTF-8. The checking, repairing and trimming functions walk
 * the text with the one decoder, which moves forward at least a byte per call, so their loops end
 * and they agree on what is malformed.
 */
#include "core/text/utf8.h"

namespace launcher_core {

// Needs i < s.size(); the first byte is read unchecked.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra;
  char32_t cp;
  char32_t min;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacementChar;
  }
  std::size_t k = 1;
  for (; k <= static_cast<std::size_t>(extra); ++k) {
    if (i + k >= s.size()) break;
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) break;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if (k <= static_cast<std::size_t>(extra)) {
    // The byte that broke the sequence is not consumed: in E2 82 41 the first two bytes give one
    // U+FFFD and "A" is read next.
    i += k;
    return kReplacementChar;
  }
  i += extra + 1;
  // Overlong forms, surrogates and values past the Unicode range have the right shape, so they are
  // skipped whole: ED A0 80 gives one U+FFFD, not three.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacementChar;
  return cp;
}

// Does not check cp, so a surrogate would be written as it is. U+FFFD becomes EF BF BD.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t before = i;
    // A real U+FFFD is three bytes; a malformed sequence never reads as those.
    if (next_code_point(bytes, i) == kReplacementChar && bytes.substr(before, 3) != "\xEF\xBF\xBD")
      return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Fast path for runs of ASCII.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t cp = next_code_point(bytes, i);
    if (cp == kReplacementChar && !(i - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD")) {
      append_utf8(out, kReplacementChar);
    } else {
      out.append(bytes.substr(start, i - start));
    }
  }
  return out;
}

// Repairing changes the text as soon as one sequence is malformed, so equality means nothing was
// replaced.
bool is_valid_utf8(std::string_view bytes) {
  return utf8_lossy(bytes) == bytes;
}

bool is_unicode_space(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_unicode_space(next_code_point(text, next))) break;
    start = next;
  }
  // Scans forward to the end, remembering where the last non-space finished, so inner spaces stay:
  // " a b " gives 1 to 4, "a b". Text of spaces alone leaves end at start, an empty view.
  std::size_t end = start;
  for (std::size_t i = start; i < text.size();) {
    if (!is_unicode_space(next_code_point(text, i))) end = i;
  }
  return text.substr(start, end - start);
}

}  // namespace launcher_core
