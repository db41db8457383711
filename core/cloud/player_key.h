#pragma once
// The player's certificate key and the signature that proves to the cloud
// that the signed-in account is the player's. The key is held only in memory
// and wiped after use; no error text ever contains it.

#include <string>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// The body of a PEM text: marker lines ("-----" at the very start) left out,
// every other line trimmed, all joined without separators.
std::string pem_body(std::string_view text);

// RSASSA-PKCS1-v1_5 with SHA-256 over the message, with the RSA key of a PEM
// PKCS#8 text; the signature in padded standard Base64. Failures are Data
// "player key: " and the failing step's message.
Result<std::string> sign_challenge(std::string_view private_key_pem, std::string_view message);

// Overwrites the text's bytes before it goes, so a key does not linger in
// freed memory.
void wipe(std::string& text);

}  // namespace launcher_core
