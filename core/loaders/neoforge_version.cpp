/*
 * Turns a NeoForge version string into the game version it belongs to. The text is split into
 * views, and a cursor in VersionParts hands out one part per call until three numbers are read;
 * the first number then decides how the result is written. The views point into the caller's text,
 * which must outlive them.
 */
#include "core/loaders/neoforge_version.h"

#include <charconv>
#include <cstdint>

#include <fmt/format.h>

namespace launcher_core {

namespace {
std::vector<std::string_view> split_on_dots_and_dashes(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The end of the text counts as a separator, so the last part is pushed too; two separators in
    // a row give an empty part, which later fails as a number.
    if (i == text.size() || text[i] == '.' || text[i] == '-') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}
}  // namespace

NextPart next_version_number(VersionParts& parts) {
  if (parts.next >= parts.parts.size()) return {PartOutcome::End, 0};
  std::string_view part = parts.parts[parts.next++];
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) {
    return {PartOutcome::Failure, 0};
  }
  std::uint32_t number = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), number);
  // Digits alone can still overflow: 4294967296 is one too large for 32 bits and fails here.
  if (ec != std::errc() || end != part.data() + part.size()) return {PartOutcome::Failure, 0};
  return {PartOutcome::Number, number};
}

std::optional<std::string> neoforge_minecraft_version(std::string_view version) {
  VersionParts parts{split_on_dots_and_dashes(version)};
  std::uint32_t numbers[3] = {};
  for (std::uint32_t& number : numbers) {
    // Only three parts are read: 21.0.0-beta passes because "beta" comes fourth, while 21.0-beta
    // fails on it.
    const NextPart next = next_version_number(parts);
    if (next.outcome != PartOutcome::Number) return std::nullopt;
    number = next.number;
  }
  const auto [a, b, c] = numbers;
  if (a == 0) return std::nullopt;
  if (a < 26) return b == 0 ? fmt::format("1.{}", a) : fmt::format("1.{}.{}", a, b);
  return c == 0 ? fmt::format("{}.{}", a, b) : fmt::format("{}.{}.{}", a, b, c);
}

}  // namespace launcher_core
