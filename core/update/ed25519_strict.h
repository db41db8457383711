#pragma once
// Ed25519 signatures (RFC 8032, pure: the message as it is) checked in the
// strict form: the key and the signature's R must be curve points that are
// not of small order, s must be below the group order, and the recomputed R
// must equal the signature's R byte for byte. The strict form leaves no
// second signature or key that passes for the same message.

#include <array>
#include <cstdint>
#include <string_view>

namespace launcher_core {

using Ed25519Key = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

bool verify_ed25519_strict(const Ed25519Key& key, const Ed25519Signature& signature,
                           std::string_view message);

// Whether 32 bytes are the canonical encoding of a curve point (y below the
// field prime, x recoverable, no "negative" zero).
bool is_curve_point(const std::array<std::uint8_t, 32>& encoded);
// Whether they encode a curve point whose order divides 8 (the identity and
// the seven other torsion points): such a key or R lets one signature pass
// for many messages or keys.
bool is_small_order_point(const std::array<std::uint8_t, 32>& encoded);

}  // namespace launcher_core
