#pragma once
// What the account code takes from its surroundings, in one place so tests
// can replace each: where tokens are kept, the configured client id, and the
// clock that says when a game token runs out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/accounts/vault.h"
#include "core/error.h"

namespace launcher_core {

// Whole seconds of the Unix epoch.
using UnixClock = std::function<std::uint64_t()>;

struct AccountServices {
  std::shared_ptr<Vault> vault;
  // microsoftClientId as configured, before trimming.
  std::string configured_client_id;
  UnixClock clock;

  // The desktop keyring, the built-in configuration and the real clock.
  static AccountServices system();

  // The trimmed client id, or LoginNotConfigured.
  Result<std::string> client_id() const;
};

}  // namespace launcher_core
