#pragma once

#include <string>
#include <string_view>

namespace launcher_core {

// Every occurrence of `from` replaced by `to`, left to right; replaced text
// is not searched again.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

}  // namespace launcher_core
