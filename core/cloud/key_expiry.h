#pragma once
// The expiry of a player certificate ("2024-05-01T12:00:00.123456Z") as Unix
// milliseconds. Values are not range-checked, only computed with checked
// arithmetic, so a date too far out is refused instead of wrapping.

#include <cstdint>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// Data "date: " and the whole text when it has not this form or its value
// does not fit in 64 bits.
Result<std::int64_t> parse_expiry_millis(std::string_view text);

}  // namespace launcher_core
