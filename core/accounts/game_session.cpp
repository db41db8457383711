/*
 * Produces a session for the active account, from the stored game token or through a refresh.
 * active_session finds the account, takes its token lock and reads the secret; a token with enough
 * life left goes straight to new_session, otherwise refresh_session obtains new tokens, logs in
 * and stores the results. Locks are taken in the order token lock, then accounts file, as in
 * remove_account. The file's lock is held only around each store, not during request_token or
 * xbox_login.
 */
#include "core/accounts/game_session.h"

#include "core/accounts/token_lock.h"
#include "core/accounts/token_request.h"
#include "core/accounts/xbox_login.h"
#include "core/fs/files.h"

namespace launcher_core {

namespace {

// The stored secret, or SessionExpired when there is none that reads.
Result<Secret> stored_secret(Vault& vault, const std::string& account_id) {
  // A vault failure is passed on as it is; only a missing or unreadable secret becomes
  // SessionExpired.
  LC_TRY_ASSIGN(const std::optional<std::string> text, vault.get(account_id));
  if (!text) return fail(ErrorKind::SessionExpired);
  auto secret = read_secret(*text);
  if (!secret) return fail(ErrorKind::SessionExpired);
  return secret;
}

// Keeps the secret, and with `refreshed` the account's new name and skin in
// place, only while the account is listed: one removed meanwhile stays
// removed and gets no secret back.
Status keep_for_listed_account(const std::filesystem::path& data_dir, Vault& vault, const std::string& id,
                               const Secret& secret, const Account* refreshed = nullptr) {
  PathLock lock(accounts_file(data_dir));
  LC_TRY_ASSIGN(Accounts accounts, load_accounts(data_dir));
  // This counts as success: the refresh goes on and still returns its session, but nothing is
  // stored.
  if (find_account(accounts.list, id) == nullptr) return {};
  // A vault failure returns here, before the accounts file is touched.
  LC_TRY(store_secret(vault, id, secret));
  if (refreshed == nullptr) return {};
  upsert_account(accounts.list, *refreshed);
  return save_accounts(data_dir, accounts);
}

// Must be called with the account's token lock held since before `stored` was read; otherwise
// another refresh could already have spent the same refresh token.
Result<GameSession> refresh_session(const Launcher& launcher, const AccountServices& services,
                                    const Account& account, const Secret& stored, std::stop_token stop) {
  LC_TRY_ASSIGN(const std::string client_id, services.client_id());
  LC_TRY_ASSIGN(const TokenResponse tokens, request_token(launcher,
                                                          {
                                                              {"client_id", client_id},
                                                              {"grant_type", "refresh_token"},
                                                              {"refresh_token", stored.refresh},
                                                              {"scope", std::string(kSignInScope)},
                                                          },
                                                          stop));
  // The old refresh token is spent now; keep the new one before anything else can fail.
  LC_TRY(keep_for_listed_account(launcher.data_dir(), *services.vault, account.id,
                                 Secret{tokens.refresh_token, stored.minecraft, stored.expires}));
  // If this fails, the vault holds the new refresh token beside the old game token and its old
  // expiry, so the next call finds the token still due and refreshes again.
  LC_TRY_ASSIGN(const XboxLogin login, xbox_login(launcher, tokens, services.clock, stop));
  // Compared before the second store, so the game token, name and skin of another profile are not
  // written under this account.
  if (login.account.id != account.id) return fail(ErrorKind::SessionExpired);
  LC_TRY(keep_for_listed_account(launcher.data_dir(), *services.vault, account.id, login.secret,
                                 &login.account));
  return new_session(services, login.account, login.secret);
}

}  // namespace

Result<GameSession> new_session(const AccountServices& services, const Account& account,
                                const Secret& secret) {
  LC_TRY_ASSIGN(std::string client_id, services.client_id());
  return GameSession{account.name, account.id, secret.minecraft, std::move(client_id)};
}

Result<GameSession> active_session(const Launcher& launcher, const AccountServices& services,
                                   std::stop_token stop) {
  LC_TRY_ASSIGN(const Accounts accounts, load_accounts(launcher.data_dir()));
  const Account* found = accounts.active ? find_account(accounts.list, *accounts.active) : nullptr;
  if (found == nullptr) return fail(ErrorKind::NoAccount);
  const Account account = *found;

  // Read under the lock: a caller that waited for another's refresh sees its result.
  LC_TRY_ASSIGN(const TokenLock lock, lock_account_tokens(account.id, stop));
  LC_TRY_ASSIGN(const Secret secret, stored_secret(*services.vault, account.id));
  // At clock 1000 a token that expires at 1601 is used and one that expires at 1600 is refreshed.
  // The margin is added to the clock because subtracting it from an expiry below 600 would wrap
  // around in unsigned arithmetic.
  if (secret.expires > services.clock() + kRefreshMargin) return new_session(services, account, secret);
  return refresh_session(launcher, services, account, secret, stop);
}

Result<GameSession> active_session(const Launcher& launcher, std::stop_token stop) {
  return active_session(launcher, AccountServices::system(), stop);
}

}  // namespace launcher_core
