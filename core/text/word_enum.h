#pragma once
// Enumerations that the page names by fixed lower-case words, one word per
// value in the order of declaration.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace launcher_core {

template <class E, std::size_t N>
struct WordEnum {
  std::array<std::string_view, N> words;

  constexpr std::string_view word(E value) const { return words[static_cast<std::size_t>(value)]; }
  // Exact, case-sensitive match.
  constexpr std::optional<E> from_word(std::string_view word) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (words[i] == word) return static_cast<E>(i);
    }
    return std::nullopt;
  }
};

}  // namespace launcher_core
