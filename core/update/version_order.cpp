/*
 * Orders version texts by parsing both sides and comparing in steps: numbers, dash, text length,
 * bytes. A later step counts only when all earlier ones tie, so two texts are equal only when they
 * are identical.
 */
#include "core/update/version_order.h"

#include <charconv>

namespace launcher_core {

namespace {

std::uint64_t part_number(std::string_view part) {
  if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  std::uint64_t value = 0;
  // A number too large for 64 bits is reported through ec: 18446744073709551615 is kept, one more
  // gives 0.
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) return 0;
  return value;
}

}  // namespace

std::vector<std::uint64_t> version_numbers(std::string_view head) {
  std::vector<std::uint64_t> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = head.find('.', start);
    numbers.push_back(part_number(head.substr(start, dot == std::string_view::npos ? dot : dot - start)));
    if (dot == std::string_view::npos) break;
    // After a trailing dot start equals the length, which substr accepts and answers with an empty
    // part: "1." gives (1, 0).
    start = dot + 1;
  }
  return numbers;
}

ParsedVersion parse_version(std::string_view text) {
  ParsedVersion parsed;
  // The head of "1.4.0-rc2" is "1.4.0", giving (1, 4, 0). Without a "-" or "+" the whole text is
  // the head.
  parsed.numbers = version_numbers(text.substr(0, text.find_first_of("-+")));
  parsed.has_dash = text.find('-') != std::string_view::npos;
  parsed.text = std::string(text);
  return parsed;
}

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
  const ParsedVersion left = parse_version(a);
  const ParsedVersion right = parse_version(b);
  // Lexicographic order of the lists is exactly "first unequal number decides,
  // else the longer list".
  if (const auto order = left.numbers <=> right.numbers; order != 0) return order;
  if (left.has_dash != right.has_dash)
    return left.has_dash ? std::strong_ordering::less : std::strong_ordering::greater;
  // Length before bytes puts "1.0-rc10" above "1.0-rc9", which byte order alone would reverse.
  if (const auto order = left.text.size() <=> right.text.size(); order != 0) return order;
  return left.text <=> right.text;
}

}  // namespace launcher_core
