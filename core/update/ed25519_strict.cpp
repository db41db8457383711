/*
 * Verifies Ed25519 signatures more strictly than OpenSSL alone. The key and the signature's first
 * half, R, are first decoded as curve points with big-number arithmetic and refused if they are
 * off the curve or of small order; only then does OpenSSL check the signature itself. The curve
 * constants are computed once and shared by these checks.
 */
#include "core/update/ed25519_strict.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace launcher_core {

namespace {

struct BnFree {
  void operator()(BIGNUM* n) const { BN_free(n); }
};
struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn bn() {
  return Bn(BN_new());
}
Bn bn_word(BN_ULONG value) {
  Bn n = bn();
  BN_set_word(n.get(), value);
  return n;
}

// Two overloads let the field operations take both owned numbers and the constants that Field
// hands out by reference.
const BIGNUM* raw(const Bn& n) {
  return n.get();
}
const BIGNUM* raw(const BIGNUM& n) {
  return &n;
}

// Arithmetic modulo p = 2^255 - 19, just enough to decode a point and
// multiply it by 8. Speed does not matter here: one check per feed.
class Field {
 public:
  Field() : ctx_(BN_CTX_new()) {
    // p_ must be set before anything else, since the operations that compute the other constants
    // reduce by it.
    p_ = bn_word(1);
    BN_lshift(p_.get(), p_.get(), 255);
    BN_sub_word(p_.get(), 19);
    // d = -121665 / 121666
    d_ = mul(neg(bn_word(121665)), inverse(bn_word(121666)));
    // sqrt(-1) = 2^((p - 1) / 4)
    Bn exponent(BN_dup(p_.get()));
    BN_sub_word(exponent.get(), 1);
    BN_rshift(exponent.get(), exponent.get(), 2);
    sqrt_m1_ = power(bn_word(2), exponent);
  }

  // The references stay valid as long as the Field does.
  const BIGNUM& p() const { return *p_; }
  const BIGNUM& d() const { return *d_; }
  const BIGNUM& sqrt_m1() const { return *sqrt_m1_; }

  template <class A, class B>
  Bn add(const A& a, const B& b) const {
    return with([&](BIGNUM* r) { BN_mod_add(r, raw(a), raw(b), p_.get(), ctx_.get()); });
  }
  template <class A, class B>
  Bn sub(const A& a, const B& b) const {
    return with([&](BIGNUM* r) { BN_mod_sub(r, raw(a), raw(b), p_.get(), ctx_.get()); });
  }
  template <class A, class B>
  Bn mul(const A& a, const B& b) const {
    return with([&](BIGNUM* r) { BN_mod_mul(r, raw(a), raw(b), p_.get(), ctx_.get()); });
  }
  template <class A, class B>
  Bn power(const A& a, const B& e) const {
    return with([&](BIGNUM* r) { BN_mod_exp(r, raw(a), raw(e), p_.get(), ctx_.get()); });
  }
  template <class A>
  Bn inverse(const A& a) const {
    return with([&](BIGNUM* r) { BN_mod_inverse(r, raw(a), p_.get(), ctx_.get()); });
  }
  template <class A>
  Bn neg(const A& a) const {
    // Subtracting modulo p keeps the result in 0 to p - 1, so negated values can be compared
    // directly with other results.
    return sub(*bn_word(0), a);
  }

 private:
  template <class F>
  Bn with(F f) const {
    Bn r = bn();
    f(r.get());
    return r;
  }
  std::unique_ptr<BN_CTX, CtxFree> ctx_;
  Bn p_, d_, sqrt_m1_;
};

struct Point {
  Bn x, y;
};

// RFC 8032, 5.1.3.
std::optional<Point> decode(const Field& f, const std::array<std::uint8_t, 32>& encoded) {
  std::array<std::uint8_t, 32> y_bytes = encoded;
  // The top bit of the last byte holds the parity of x, not part of y, and must be cleared before
  // y is read as a little-endian number.
  const bool x_odd = (y_bytes[31] & 0x80) != 0;
  y_bytes[31] &= 0x7F;
  Bn y(BN_lebin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), nullptr));
  // A y of p or more is a second spelling of a smaller value, so it is refused rather than
  // reduced.
  if (!y || BN_cmp(y.get(), &f.p()) >= 0) return std::nullopt;
  const Bn one = bn_word(1);
  const Bn yy = f.mul(y, y);
  const Bn u = f.sub(yy, one);
  const Bn v = f.add(f.mul(f.d(), yy), one);
  // x = u v^3 (u v^7)^((p - 5) / 8)
  Bn exponent(BN_dup(&f.p()));
  // p leaves 5 when divided by 8, so the shift by three divides exactly.
  BN_sub_word(exponent.get(), 5);
  BN_rshift(exponent.get(), exponent.get(), 3);
  const Bn v3 = f.mul(f.mul(v, v), v);
  const Bn v7 = f.mul(f.mul(v3, v3), v);
  Bn x = f.mul(f.mul(u, v3), f.power(f.mul(u, v7), exponent));
  const Bn vxx = f.mul(v, f.mul(x, x));
  // The candidate squares to u/v or to -u/v when a root exists. In the second case multiplying by
  // sqrt(-1) flips the sign; if neither holds, no x fits this y.
  if (BN_cmp(vxx.get(), u.get()) != 0) {
    if (BN_cmp(vxx.get(), f.neg(u).get()) != 0) return std::nullopt;
    x = f.mul(x, f.sqrt_m1());
  }
  // Zero is its own negative, so an odd x cannot be had from it.
  if (BN_is_zero(x.get()) && x_odd) return std::nullopt;
  // p is odd, so p - x has the other parity: x = 2 becomes p - 2, which is odd.
  if ((BN_is_odd(x.get()) != 0) != x_odd) x = f.neg(x);
  return Point{std::move(x), std::move(y)};
}

// The twisted Edwards addition law (a = -1); it is complete on this curve,
// so no denominator is ever zero.
Point twice(const Field& f, const Point& q) {
  const Bn one = bn_word(1);
  const Bn xy = f.mul(q.x, q.y);
  const Bn dxxyy = f.mul(f.d(), f.mul(xy, xy));
  Bn x = f.mul(f.add(xy, xy), f.inverse(f.add(one, dxxyy)));
  // The sum of squares comes from a = -1: the general law has y^2 - a x^2 here.
  Bn y = f.mul(f.add(f.mul(q.y, q.y), f.mul(q.x, q.x)), f.inverse(f.sub(one, dxxyy)));
  return Point{std::move(x), std::move(y)};
}

const Field& field() {
  // Built on the first call and kept, so the inversion and the large power behind the constants
  // run once.
  static const Field instance;
  return instance;
}

}  // namespace

bool is_curve_point(const std::array<std::uint8_t, 32>& encoded) {
  return decode(field(), encoded).has_value();
}

// False also for bytes that do not decode, so a caller must ask is_curve_point as well.
bool is_small_order_point(const std::array<std::uint8_t, 32>& encoded) {
  const Field& f = field();
  auto point = decode(f, encoded);
  if (!point) return false;
  Point q = std::move(*point);
  // Three doublings multiply by 8. A point whose order divides 8 lands on the neutral element (0,
  // 1), which the return line tests.
  for (int i = 0; i < 3; ++i) q = twice(f, q);
  return BN_is_zero(q.x.get()) && BN_is_one(q.y.get());
}

bool verify_ed25519_strict(const Ed25519Key& key, const Ed25519Signature& signature,
                           std::string_view message) {
  std::array<std::uint8_t, 32> r{};
  // A signature is R followed by s, 32 bytes each.
  std::copy_n(signature.begin(), r.size(), r.begin());
  if (!is_curve_point(key) || is_small_order_point(key)) return false;
  if (!is_curve_point(r) || is_small_order_point(r)) return false;
  // OpenSSL checks that s is canonical and compares the recomputed R byte for byte.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 does its own hashing; the message is then
  // passed whole in one call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Only 1 means a match; 0 and negative error codes both count as a failed check.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace launcher_core
