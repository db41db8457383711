/*
 * Makes random one-time text and derives a URL-safe challenge from a verifier. The hash covers the
 * verifier's characters exactly as given, not the bytes its hex digits stand for.
 */
#include "core/accounts/pkce.h"

#include <openssl/sha.h>

#include <array>
#include <cstdint>

#include "core/text/random_uuid.h"

namespace launcher_core {

Result<std::string> random_hex64() {
  LC_TRY_ASSIGN(std::string out, random_uuid_hex());
  LC_TRY_ASSIGN(const std::string second, random_uuid_hex());
  return out + second;
}

std::string code_challenge(std::string_view verifier) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const unsigned char byte : digest) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(buffer >> bits) & 0x3F];
    }
  }
  // 32 bytes are 256 bits: 42 full digits use 252, and the last 4 move up by 2 to form the 43rd.
  if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 0x3F];
  return out;
}

}  // namespace launcher_core
