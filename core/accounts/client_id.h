#pragma once
// The Microsoft application id the sign-in presents.

#include <string>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// The configured text trimmed of white space, exactly as written, when it is a
// UUID (32 hex digits; 8-4-4-4-12; that in braces; or "urn:uuid:" and 8-4-4-4-12);
// otherwise LoginNotConfigured.
Result<std::string> client_id_from(std::string_view configured);
// The same for the built-in configuration's microsoftClientId.
Result<std::string> client_id();

}  // namespace launcher_core
