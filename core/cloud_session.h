#pragma once
// The cached sign-in of the cloud client, kept in the launcher state and
// never written anywhere.

#include <cstdint>
#include <string>

namespace launcher_core {

struct CloudSession {
  // The game profile id the session was made for.
  std::string account;
  std::string token;
  // Unix seconds, as the cloud gave it.
  std::uint64_t expires = 0;
};

}  // namespace launcher_core
