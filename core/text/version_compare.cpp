/*
 * Orders versions by their number lists first and uses the raw texts only to break ties, so only
 * identical texts compare equal.
 */
#include "core/text/version_compare.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace launcher_core {

namespace {
std::vector<std::uint64_t> numbers_of(std::string_view text) {
  text = text.substr(0, text.find_first_of("-+"));
  std::vector<std::uint64_t> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    std::uint64_t number = 0;
    // The whole part must be digits: "3rc" stops early and counts 0, as does a number too large
    // for 64 bits.
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), number);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size()) number = 0;
    numbers.push_back(number);
    if (dot == std::string_view::npos) return numbers;
    start = dot + 1;
  }
}
}  // namespace

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
  const auto left = numbers_of(a);
  const auto right = numbers_of(b);
  // Vectors compare element by element, so 1.20 comes before 1.20.0.
  if (const auto order = left <=> right; order != 0) return order;
  const bool a_plain = a.find('-') == std::string_view::npos;
  const bool b_plain = b.find('-') == std::string_view::npos;
  if (a_plain != b_plain) return a_plain ? std::strong_ordering::greater : std::strong_ordering::less;
  // Length stands in for numeric order in suffixes: "1.0-beta10" comes after "1.0-beta9", which
  // byte order would reverse.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

}  // namespace launcher_core
