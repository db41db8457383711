#pragma once
// Names that are never copied out of a game folder: another launcher's logs,
// screenshots, caches and its own records of the instance.

#include <string_view>

namespace launcher_core {

// True for one of the excluded names, ASCII letters compared without case.
bool is_excluded_name(std::string_view name);

}  // namespace launcher_core
