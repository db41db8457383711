#pragma once
#include <string>
#include <string_view>

namespace launcher_core {

// The standard reason phrase of an HTTP status, or empty when it has none.
std::string_view reason_phrase(long status);
// "503 Service Unavailable", or "599 <unknown status code>".
std::string status_text(long status);

}  // namespace launcher_core
