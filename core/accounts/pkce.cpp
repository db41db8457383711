#include "core/accounts/pkce.h"

#include <openssl/sha.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "core/net/digest.h"
#include "core/text/base64.h"

namespace launcher_core {

namespace {

Status fill_random(std::uint8_t* out, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t n = ::getrandom(out + filled, size - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    filled += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Result<std::string> random_hex64() {
  std::string out;
  out.reserve(64);
  for (int n = 0; n < 2; ++n) {
    std::array<std::uint8_t, 16> uuid{};
    LC_TRY(fill_random(uuid.data(), uuid.size()));
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x40);  // version 4
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // RFC variant
    out += to_hex(uuid);
  }
  return out;
}

std::string code_challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
                       Base64Alphabet::UrlSafeUnpadded);
}

}  // namespace launcher_core
