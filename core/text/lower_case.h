#pragma once
// Unicode lower-casing of UTF-8 text, for comparisons that ignore case the way
// users expect (Mod.JAR is a jar, Banana sorts between apple and cherry).

#include <string>
#include <string_view>

namespace launcher_core {

// Invalid sequences are replaced before lower-casing.
std::string unicode_lower(std::string_view text);

}  // namespace launcher_core
