#pragma once
// The order of the program's version texts, used to tell whether an offered
// update is newer than the running program. Any text has a place in the
// order: parts that are not numbers count as 0.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace launcher_core {

struct ParsedVersion {
  // The numbers of the head (the text before the first "-" or "+").
  std::vector<std::uint64_t> numbers;
  // A "-" anywhere in the text marks a pre-release, older than the plain release.
  bool has_dash = false;
  std::string text;
};

// The numbers of the dot-separated parts of a head; a part that is empty, not
// all digits, or beyond 64 bits counts as 0. An empty head gives (0).
std::vector<std::uint64_t> version_numbers(std::string_view head);
ParsedVersion parse_version(std::string_view text);

// Numbers first (a longer list wins a tie), then a text without "-" over one
// with it, then the longer text, then byte order.
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

}  // namespace launcher_core
