#pragma once
// The vault on the desktop keyring (the freedesktop Secret Service, through
// libsecret). One schema, fixed for good: service "Vantorel" and entry (the
// account id or "creator"), in the default collection.
//
// Every call runs on a short-lived worker thread. The wait for it is bounded:
// a keyring that never answers gives Vault "the keyring did not answer"
// instead of freezing the window (remove_account runs on its thread).

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/accounts/vault.h"

namespace launcher_core {

inline constexpr std::string_view kKeyringService = "Vantorel";
inline constexpr std::string_view kKeyringSchema = "org.vantorel.Secret";
// Long enough for the user to answer an unlock prompt of the keyring.
inline constexpr std::chrono::milliseconds kKeyringWait{60'000};

class KeyringVault final : public Vault {
 public:
  explicit KeyringVault(std::chrono::milliseconds wait = kKeyringWait) : wait_(wait) {}
  Result<std::optional<std::string>> get(std::string_view entry) override;
  Status set(std::string_view entry, std::string_view text) override;
  Status remove(std::string_view entry) override;
  // Every entry of the schema; the keyring's other items are left alone.
  Status remove_all() override;

 private:
  std::chrono::milliseconds wait_;
};

// The process's keyring vault.
std::shared_ptr<Vault> keyring_vault();

// The keyring entries by name, for the parts that need no other vault.
Result<std::optional<std::string>> vault_get(std::string_view entry);
Status vault_set(std::string_view entry, std::string_view text);
Status vault_delete(std::string_view entry);

}  // namespace launcher_core
