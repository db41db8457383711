#pragma once
// File digests (SHA-1, SHA-256, SHA-512) as lower-case hexadecimal texts. A
// digest is chosen by the length of the expected text, and expected texts are
// compared byte for byte, so an upper-case or empty digest never matches.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/text/hex.h"

namespace launcher_core {

// A running digest.
class Hasher {
 public:
  virtual ~Hasher() = default;
  virtual void update(std::string_view bytes) = 0;
  // Lower-case hexadecimal of the digest; the state is finished afterwards.
  virtual std::string finish_hex() = 0;
};

// 64 → SHA-256, 128 → SHA-512, any other length → SHA-1.
std::unique_ptr<Hasher> hasher_for_hex(std::size_t hex_length);
// The digest of the file's bytes, read in blocks of 128 KiB; Io when it cannot
// be read or is not a regular file (a link is followed to its file).
Result<std::string> hash_file(const std::filesystem::path& path, Hasher& hasher);
// The same for a file already open, read from where its offset stands.
Result<std::string> hash_open_file(int fd, Hasher& hasher);
// The digest chosen by `hex_length` (as hasher_for_hex) of a whole open file,
// read from its start whatever its offset.
Result<std::string> hash_open_file_from_start(int fd, std::size_t hex_length);
Result<std::string> sha256_file(const std::filesystem::path& path);
// A read failure counts as a mismatch.
bool file_has_hash(const std::filesystem::path& path, std::string_view expected_hex);

}  // namespace launcher_core
