#pragma once
// The one-time values of a sign-in attempt: the PKCE verifier and challenge
// (S256) and the state that ties the redirect to this attempt.

#include <string>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// Two fresh version-4 UUIDs from the system's random source, each as 32
// lower-case hex digits, joined: 64 characters. Io when the source fails.
Result<std::string> random_hex64();
// SHA-256 of the verifier in URL-safe Base64 without padding (43 characters).
std::string code_challenge(std::string_view verifier);

}  // namespace launcher_core
