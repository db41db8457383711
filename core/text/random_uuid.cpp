/*
 * Draws 16 bytes from the kernel and overwrites the bits that mark a random UUID, leaving 122
 * random ones.
 */
#include "core/text/random_uuid.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "core/text/hex.h"

namespace launcher_core {

namespace {

Status fill_random(std::uint8_t* out, std::size_t size) {
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what is already filled.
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

Result<std::string> random_uuid_hex() {
  std::array<std::uint8_t, 16> uuid{};
  LC_TRY(fill_random(uuid.data(), uuid.size()));
  uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x40);  // version 4
  uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // RFC variant
  return to_hex(uuid);
}

}  // namespace launcher_core
