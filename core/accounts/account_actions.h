#pragma once
// The user's changes to the account list: choosing the active account and
// removing one (its keyring entry first, so no token outlives its account).

#include <filesystem>
#include <string_view>

#include "core/accounts/account_store.h"
#include "core/accounts/vault.h"
#include "core/error.h"

namespace launcher_core {

// The saved accounts with `id` active; NotFound (with the id) when it is not
// listed, and then nothing is written.
Result<Accounts> activate_account(const std::filesystem::path& data_dir, std::string_view id);

// Deletes the keyring entry, then every listed entry with that id; when it was
// the active one, the first remaining account becomes active. A keyring
// failure leaves the file untouched. Waits for a refresh of the account's
// tokens that is under way.
Result<Accounts> remove_account(const std::filesystem::path& data_dir, Vault& vault, std::string_view id);

}  // namespace launcher_core
