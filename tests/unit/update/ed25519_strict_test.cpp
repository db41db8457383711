/*
 * Checks that verify_ed25519_strict accepts ordinary signatures and refuses some that satisfy the
 * Ed25519 equation. Published vectors and fresh keys cover the normal case. For the strict rules
 * the tests build signatures with small-order points, show that plain OpenSSL accepts them, and
 * then expect the strict check to say no. The two point predicates are tested on their own with a
 * table of encodings.
 */
#include "core/update/ed25519_strict.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/sha.h>

#include <algorithm>

#include "tests/unit/update/test_signer.h"

using namespace launcher_core;
using vantorel_test::TestSigner;

namespace {

// Reads two digits for each byte, so "d75a" gives d7 and 5a. Digits beyond 2 * N are ignored, and
// if none are left for a byte, substr or stoi throws.
template <std::size_t N>
std::array<std::uint8_t, N> from_hex(std::string_view hex) {
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i)
    out[i] = static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
  return out;
}

// RFC 8032, 7.1, tests 1 and 2.
constexpr std::string_view kSeed1 = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr std::string_view kKey1 = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr std::string_view kSignature1 =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0"
    "595bbe24655141438e7a100b";
constexpr std::string_view kKey2 = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
constexpr std::string_view kSignature2 =
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eae"
    "b4302aeeb00d291612bb0c00";

// The group order L, little-endian.
constexpr std::string_view kOrder = "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010";

// OpenSSL's own check, used to prove that a signature refused by the strict one does fit the
// equation.
bool plain_openssl_verify(const Ed25519Key& key, const Ed25519Signature& signature,
                          std::string_view message) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest stays null because Ed25519 does its own hashing, which is also why the message is
  // passed in one call.
  EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get());
  // Only 1 means a valid signature; 0 and negative values are both failures.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

struct BnDelete {
  void operator()(BIGNUM* n) const { BN_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnDelete>;
// Ed25519 stores its numbers with the lowest byte first. The null argument makes OpenSSL allocate
// a new number, which Bn then owns.
Bn little_endian(const std::uint8_t* bytes, int size) {
  return Bn(BN_lebin2bn(bytes, size, nullptr));
}

// A signature whose R is the identity point and which satisfies the
// verification equation for the seed's key: s = H(R || A || M) * a mod L.
Ed25519Signature identity_r_signature(const std::array<std::uint8_t, 32>& seed, const Ed25519Key& key,
                                      std::string_view message) {
  std::array<std::uint8_t, 64> expanded{};
  SHA512(seed.data(), seed.size(), expanded.data());
  // The first half of the hashed seed becomes the secret scalar a. Clearing the low three bits
  // makes it a multiple of 8, then the top bit is cleared and the one below it set. Without these
  // steps a would not belong to the public key.
  expanded[0] &= 248;
  expanded[31] &= 127;
  expanded[31] |= 64;
  Ed25519Signature signature{};
  signature[0] = 1;  // R = (0, 1)
  // The array's other 31 bytes are zero, so this is the full encoding of R. The order R, key,
  // message must match what the verifier hashes.
  std::string hashed = TestSigner::bytes(std::array<std::uint8_t, 32>{signature[0]});
  hashed += TestSigner::bytes(key);
  hashed += message;
  std::array<std::uint8_t, 64> h{};
  SHA512(reinterpret_cast<const unsigned char*>(hashed.data()), hashed.size(), h.data());
  const auto order_bytes = from_hex<32>(kOrder);
  Bn order = little_endian(order_bytes.data(), 32), hn = little_endian(h.data(), 64),
     a = little_endian(expanded.data(), 32), s(BN_new());
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
  // A signature normally has s = r + h * a. With the identity as R, r is 0 and only the product is
  // left, reduced by the group order.
  BN_mod_mul(s.get(), hn.get(), a.get(), order.get(), ctx.get());
  // The result is below the order and so fits 32 bytes. Padding fills unused high bytes with
  // zeros, since s always takes up the whole second half.
  BN_bn2lebinpad(s.get(), signature.data() + 32, 32);
  return signature;
}

}  // namespace

TEST(Ed25519Strict, TheStandardVectorsAndAFreshKeyVerify) {
  EXPECT_TRUE(verify_ed25519_strict(from_hex<32>(kKey1), from_hex<64>(kSignature1), ""));
  // The message of the second vector is the single byte 72; that of the first is empty.
  EXPECT_TRUE(verify_ed25519_strict(from_hex<32>(kKey2), from_hex<64>(kSignature2), "\x72"));
  // identity_r_signature is later given this seed and this key together, so they must be a pair.
  EXPECT_EQ(TestSigner(from_hex<32>(kSeed1)).public_key(), from_hex<32>(kKey1));

  const TestSigner signer;
  const std::string message = R"({"version":"0.2.0"})";
  EXPECT_TRUE(verify_ed25519_strict(signer.public_key(), signer.sign(message), message));
}

TEST(Ed25519Strict, AnyChangeOfMessageKeyOrSignatureFails) {
  const TestSigner signer, other;
  const std::string message = "payload";
  const auto signature = signer.sign(message);
  EXPECT_FALSE(verify_ed25519_strict(signer.public_key(), signature, "payloaD"));
  EXPECT_FALSE(verify_ed25519_strict(other.public_key(), signature, message));
  // These are the first and last bytes of R and of s.
  for (std::size_t i : {0u, 31u, 32u, 63u}) {
    auto changed = signature;
    changed[i] ^= 0x01;
    EXPECT_FALSE(verify_ed25519_strict(signer.public_key(), changed, message)) << i;
  }
}

TEST(Ed25519Strict, AnSThatIsNotBelowTheGroupOrderFails) {
  // s + L satisfies the same equation; only the canonical s is accepted.
  auto signature = from_hex<64>(kSignature1);
  const auto order = from_hex<32>(kOrder);
  // Adds the order byte by byte from the lowest. The first step is 5f + ed = 14c, which stores 4c
  // and carries 1. A sum is at most 255 + 255 + 1 = 511, so the carry never exceeds 1.
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned sum = signature[32 + i] + order[i] + carry;
    signature[32 + i] = static_cast<std::uint8_t>(sum & 0xFF);
    carry = sum >> 8;
  }
  EXPECT_FALSE(verify_ed25519_strict(from_hex<32>(kKey1), signature, ""));
}

TEST(Ed25519Strict, KeysAndRsOfSmallOrderFailEvenWhenTheEquationHolds) {
  // With the identity as key, R = identity and s = 0 fit every message.
  Ed25519Key identity{};
  identity[0] = 1;
  Ed25519Signature forged{};
  forged[0] = 1;
  // Plain OpenSSL accepts the signature, so the refusal below comes from the strict rules and not
  // from a wrong equation.
  EXPECT_TRUE(plain_openssl_verify(identity, forged, "any message"));
  EXPECT_FALSE(verify_ed25519_strict(identity, forged, "any message"));

  // A real key with R = identity and the matching s.
  const auto seed = from_hex<32>(kSeed1);
  // This key is not of small order, so here R alone is the reason for the refusal.
  const auto key = from_hex<32>(kKey1);
  const auto with_identity_r = identity_r_signature(seed, key, "message");
  EXPECT_TRUE(plain_openssl_verify(key, with_identity_r, "message"));
  EXPECT_FALSE(verify_ed25519_strict(key, with_identity_r, "message"));
}

TEST(Ed25519Strict, SmallOrderPointsAreTheEightTorsionPoints) {
  struct Case {
    std::string_view hex;
    bool point;
    bool small;
  };
  // The top bit of the last byte holds the sign of x, so several rows differ only there, as with
  // 05 and 85. The row y = p would be the order 4 point y = 0 if it were reduced, but an unreduced
  // y does not count as a point. An encoding that is no point is not reported as small either.
  const Case cases[] = {
      {"0100000000000000000000000000000000000000000000000000000000000000", true, true},  // identity
      {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", true, true},  // order 2
      {"0000000000000000000000000000000000000000000000000000000000000000", true, true},  // order 4
      {"0000000000000000000000000000000000000000000000000000000000000080", true, true},  // order 4
      {"26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05", true, true},  // order 8
      {"26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85", true, true},
      {"c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a", true, true},
      {"c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa", true, true},
      {"5866666666666666666666666666666666666666666666666666666666666666", true, false},  // base point
      {kKey1, true, false},
      {"edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false, false},  // y = p
      {"0100000000000000000000000000000000000000000000000000000000000080", false, false},  // x = 0, odd
      {"0200000000000000000000000000000000000000000000000000000000000000", false, false},  // no x
  };
  for (const auto& c : cases) {
    const auto encoded = from_hex<32>(c.hex);
    EXPECT_EQ(is_curve_point(encoded), c.point) << c.hex;
    EXPECT_EQ(is_small_order_point(encoded), c.small) << c.hex;
  }
}
