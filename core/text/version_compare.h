#pragma once
// The order of dotted version texts (1.20.10 after 1.20.9), with a
// pre-release ("-beta") before its release.

#include <compare>
#include <string_view>

namespace launcher_core {

// The numbers before the first "-" or "+" decide (a part that is no number
// counts 0; a longer list wins a shared prefix); then a text without "-"
// wins, then the longer text, then byte order.
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

}  // namespace launcher_core
