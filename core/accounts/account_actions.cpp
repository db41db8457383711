#include "core/accounts/account_actions.h"

#include "core/accounts/token_lock.h"
#include "core/fs/files.h"

namespace launcher_core {

Result<Accounts> activate_account(const std::filesystem::path& data_dir, std::string_view id) {
  PathLock lock(accounts_file(data_dir));
  LC_TRY_ASSIGN(Accounts accounts, load_accounts(data_dir));
  if (find_account(accounts.list, id) == nullptr) return fail(ErrorKind::NotFound, std::string(id));
  accounts.active = std::string(id);
  LC_TRY(save_accounts(data_dir, accounts));
  return accounts;
}

Result<Accounts> remove_account(const std::filesystem::path& data_dir, Vault& vault, std::string_view id) {
  // A refresh of this account finishes first, or its tokens would be
  // written back after the delete. Taken before the file's lock, in the
  // refresh's own order.
  LC_TRY_ASSIGN(const TokenLock tokens, lock_account_tokens(id, {}));
  PathLock lock(accounts_file(data_dir));
  LC_TRY_ASSIGN(Accounts accounts, load_accounts(data_dir));
  LC_TRY(vault.remove(id));
  std::erase_if(accounts.list, [&](const Account& a) { return a.id == id; });
  if (accounts.active == id) {
    accounts.active =
        accounts.list.empty() ? std::nullopt : std::optional<std::string>(accounts.list.front().id);
  }
  LC_TRY(save_accounts(data_dir, accounts));
  return accounts;
}

}  // namespace launcher_core
