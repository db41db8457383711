#pragma once
// Standard Base64 (RFC 4648 alphabet, padded).

#include <string>
#include <string_view>

namespace launcher_core {

std::string base64_encode(std::string_view bytes);

}  // namespace launcher_core
