/*
 * Hashes a content file with the hasher chosen by the length of a SHA-1 digest.
 */
#include "core/content/sha1_file.h"

#include "core/net/digest.h"

namespace launcher_core {

Result<std::string> sha1_file(const std::filesystem::path& path) {
  // 160 bits at four bits a digit.
  constexpr std::size_t kSha1HexLength = 40;
  const auto hasher = hasher_for_hex(kSha1HexLength);
  return hash_file(path, *hasher);
}

}  // namespace launcher_core
