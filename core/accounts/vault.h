#pragma once
// The door to where tokens are kept: one text per entry name (an account id,
// or "creator" for the cloud's creator session). The program uses the desktop
// keyring; tests use a vault in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// The entry of the cloud's creator session.
inline constexpr std::string_view kCreatorVaultEntry = "creator";

class Vault {
 public:
  virtual ~Vault() = default;
  // The stored text, or none when the entry does not exist.
  virtual Result<std::optional<std::string>> get(std::string_view entry) = 0;
  // Creates the entry or replaces its text.
  virtual Status set(std::string_view entry, std::string_view text) = 0;
  // A missing entry counts as deleted.
  virtual Status remove(std::string_view entry) = 0;
  // Every entry the launcher keeps, whatever its name: also those of accounts
  // no longer listed, or left by an interrupted sign-in.
  virtual Status remove_all() = 0;
};

// The tokens of one account, kept under the account's id.
struct Secret {
  std::string refresh;        // Microsoft refresh token
  std::string minecraft;      // game-services access token
  std::uint64_t expires = 0;  // when the game token stops working, Unix seconds
};

// {"refresh":..,"minecraft":..,"expires":..} compact, in that order.
std::string secret_text(const Secret& secret);
// All three keys required; the error never quotes the text.
Result<Secret> read_secret(std::string_view text);
Status store_secret(Vault& vault, std::string_view account_id, const Secret& secret);

}  // namespace launcher_core
