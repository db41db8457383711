#include "core/net/digest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "core/fs/regular_file.h"
#include "core/text/hex.h"

namespace launcher_core {

namespace {

constexpr std::size_t kReadBlock = 128 * 1024;

// Fetched once: an implicit fetch on every digest costs more than hashing a
// small file.
const EVP_MD* digest_by_name(const char* name) {
  const EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  if (md == nullptr) throw std::runtime_error("the digest is not available");
  return md;
}

const EVP_MD* digest_for_hex(std::size_t hex_length) {
  static const EVP_MD* sha1 = digest_by_name("SHA1");
  static const EVP_MD* sha256 = digest_by_name("SHA256");
  static const EVP_MD* sha512 = digest_by_name("SHA512");
  switch (hex_length) {
    case 64:
      return sha256;
    case 128:
      return sha512;
    default:
      return sha1;
  }
}

class EvpHasher final : public Hasher {
 public:
  explicit EvpHasher(const EVP_MD* md) : ctx_(EVP_MD_CTX_new()) {
    if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, md, nullptr) != 1) throw std::bad_alloc();
  }
  ~EvpHasher() override { EVP_MD_CTX_free(ctx_); }
  EvpHasher(const EvpHasher&) = delete;
  EvpHasher& operator=(const EvpHasher&) = delete;

  void update(std::string_view bytes) override { EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()); }

  std::string finish_hex() override {
    std::uint8_t out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_, out, &length);
    return to_hex(std::span<const std::uint8_t>(out, length));
  }

 private:
  EVP_MD_CTX* ctx_;
};

}  // namespace

std::unique_ptr<Hasher> hasher_for_hex(std::size_t hex_length) {
  return std::make_unique<EvpHasher>(digest_for_hex(hex_length));
}

Result<std::string> hash_file(const std::filesystem::path& path, Hasher& hasher) {
  // Links are followed: an installed file may be reached through one. A pipe
  // or a device in the file's place is refused without waiting on it.
  LC_TRY_ASSIGN(const RegularFile file, open_regular_file(path, LastLink::Followed));
  return hash_open_file(file.fd.get(), hasher);
}

Result<std::string> hash_open_file(int fd, Hasher& hasher) {
  // One block per thread: an allocation of this size would be a fresh mapping
  // for every file.
  thread_local std::unique_ptr<char[]> block(new char[kReadBlock]);
  for (;;) {
    const ssize_t n = ::read(fd, block.get(), kReadBlock);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (n == 0) break;
    hasher.update(std::string_view(block.get(), static_cast<std::size_t>(n)));
  }
  return hasher.finish_hex();
}

Result<std::string> hash_open_file_from_start(int fd, std::size_t hex_length) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return fail_errno(errno);
  const auto hasher = hasher_for_hex(hex_length);
  return hash_open_file(fd, *hasher);
}

Result<std::string> sha256_file(const std::filesystem::path& path) {
  auto hasher = hasher_for_hex(64);
  return hash_file(path, *hasher);
}

bool file_has_hash(const std::filesystem::path& path, std::string_view expected_hex) {
  auto hasher = hasher_for_hex(expected_hex.size());
  auto actual = hash_file(path, *hasher);
  return actual && *actual == expected_hex;
}

}  // namespace launcher_core
