#pragma once
// The cached sign-in of the cloud client, kept in the launcher state.

#include <cstdint>
#include <optional>
#include <string>

namespace launcher_core {

struct CloudSession {
  std::string token;
  std::uint64_t expires = 0;
};

}  // namespace launcher_core
