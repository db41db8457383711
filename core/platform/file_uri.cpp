/*
 * Builds the address byte by byte, so one multi-byte character becomes several escapes.
 */
#include "core/platform/file_uri.h"

#include <fmt/format.h>

namespace launcher_core {

std::string file_uri(const std::filesystem::path& path) {
  std::string out = "file://";
  for (const char c : path.native()) {
    // A plain char may be negative; as unsigned, the UTF-8 bytes C3 A9 come out as %C3%A9.
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                      c == '/';
    if (kept) {
      out += c;
    } else {
      out += fmt::format("%{:02X}", byte);
    }
  }
  return out;
}

}  // namespace launcher_core
