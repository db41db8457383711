/*
 * Holds one OpenSSL key and derives from it the raw public key, signatures and whole feed
 * documents. feed() signs the payload as given and only then encodes both parts, so a reader has
 * to decode the payload before verifying it. bytes() turns the fixed-size arrays into strings, the
 * form base64_encode is given here.
 */
#pragma once
// An Ed25519 key pair made for one test, and feed documents signed with it.

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/text/base64.h"

namespace vantorel_test {

// Each default-constructed signer generates its own key, so a second TestSigner() serves as a
// different author.
class TestSigner {
 public:
  TestSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
  // From a 32-byte seed (the private key of RFC 8032).
  explicit TestSigner(const std::array<std::uint8_t, 32>& seed)
      : key_(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()),
             EVP_PKEY_free) {}

  std::array<std::uint8_t, 32> public_key() const {
    std::array<std::uint8_t, 32> out{};
    // OpenSSL reads the buffer's capacity from size and writes the used length back to it.
    std::size_t size = out.size();
    EVP_PKEY_get_raw_public_key(key_.get(), out.data(), &size);
    return out;
  }
  std::string public_key_base64() const { return launcher_core::base64_encode(bytes(public_key())); }

  std::array<std::uint8_t, 64> sign(std::string_view message) const {
    std::array<std::uint8_t, 64> out{};
    std::size_t size = out.size();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument must be null and the message goes
    // through the one-shot EVP_DigestSign, not through update calls.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
    EVP_DigestSign(ctx.get(), out.data(), &size, reinterpret_cast<const unsigned char*>(message.data()),
                   message.size());
    return out;
  }

  // {"payload", "signature"} over the payload's exact bytes.
  std::string feed(std::string_view payload) const {
    return nlohmann::json{{"payload", launcher_core::base64_encode(payload)},
                          {"signature", launcher_core::base64_encode(bytes(sign(payload)))}}
        .dump();
  }

  template <std::size_t N>
  static std::string bytes(const std::array<std::uint8_t, N>& array) {
    // The explicit length keeps zero bytes, which may occur anywhere in a key or signature.
    return std::string(reinterpret_cast<const char*>(array.data()), array.size());
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

}  // namespace vantorel_test
