#pragma once
// Fresh random identifiers from the system's random source.

#include <string>

#include "core/error.h"

namespace launcher_core {

// A version-4 UUID as 32 lower-case hexadecimal digits without hyphens. Io
// when the random source fails.
Result<std::string> random_uuid_hex();

}  // namespace launcher_core
