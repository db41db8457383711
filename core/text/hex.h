#pragma once
// Bytes as lower-case hexadecimal digits.

#include <cstdint>
#include <span>
#include <string>

namespace launcher_core {

std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace launcher_core
