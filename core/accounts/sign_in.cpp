/*
 * Runs a whole sign-in, from opening the browser to saving the account. The listener comes first
 * because its port is part of the redirect address; the state then ties the browser's answer to
 * this attempt, and the verifier does the same for the token request. The returned code is
 * exchanged for tokens, and these for an account with its secret. The secret is stored before the
 * account list names the account, so a failure to store it leaves the list untouched.
 */
#include "core/accounts/sign_in.h"

#include "core/accounts/answer_page.h"
#include "core/accounts/pkce.h"
#include "core/accounts/token_lock.h"
#include "core/accounts/token_request.h"
#include "core/accounts/xbox_login.h"
#include "core/fs/files.h"

namespace launcher_core {

std::string authorize_url(const Endpoints& endpoints, std::string_view client_id,
                          std::string_view redirect_uri, std::string_view state, std::string_view challenge) {
  const FormPairs pairs = {
      {"client_id", std::string(client_id)},
      {"response_type", "code"},
      {"response_mode", "query"},
      {"redirect_uri", std::string(redirect_uri)},
      {"scope", std::string(kSignInScope)},
      {"state", std::string(state)},
      {"code_challenge", std::string(challenge)},
      {"code_challenge_method", "S256"},
      {"prompt", "select_account"},
  };
  return endpoints.microsoft_login + std::string(kAuthorizePath) + "?" + form_encode_pairs(pairs);
}

Result<Accounts> microsoft_sign_in(const Launcher& launcher, const AccountServices& services, Opener& opener,
                                   std::string_view title, std::string_view body, std::stop_token stop,
                                   const SignInOptions& options) {
  LC_TRY_ASSIGN(const std::string client_id, services.client_id());
  LC_TRY_ASSIGN(LoopbackListener listener, LoopbackListener::open());
  // The token request must repeat the redirect address given to the authorize page, so both use
  // this one string.
  const std::string redirect_uri = "http://localhost:" + std::to_string(listener.port());
  LC_TRY_ASSIGN(const std::string verifier, random_hex64());
  LC_TRY_ASSIGN(const std::string state, random_hex64());
  // Only the hash travels through the browser; the verifier itself is first sent with the token
  // request.
  const std::string challenge = code_challenge(verifier);

  if (auto opened =
          opener.open(authorize_url(launcher.endpoints(), client_id, redirect_uri, state, challenge));
      !opened) {
    const LauncherError& error = opened.error();
    // An Io error passes unchanged; any other kind is turned into Io with its message kept.
    return fail(error.kind() == ErrorKind::Io ? error : LauncherError::io_message(error.message()));
  }
  const std::string page = answer_page(title, body);
  // The wait holds views of the state and page, so both strings must outlive it. The time limit
  // starts here, after the browser was asked to open.
  RedirectWait wait{state, page, std::chrono::steady_clock::now() + options.redirect_limit,
                    options.head_limit};
  auto code = listener.wait_for_redirect(wait, stop);
  // The port is freed before the result is looked at, so it is not held during the network
  // exchanges that follow.
  listener.close();
  if (!code) return fail(std::move(code).error());

  LC_TRY_ASSIGN(const TokenResponse tokens, request_token(launcher,
                                                          {
                                                              {"client_id", client_id},
                                                              {"grant_type", "authorization_code"},
                                                              {"code", *code},
                                                              {"redirect_uri", redirect_uri},
                                                              {"code_verifier", verifier},
                                                              {"scope", std::string(kSignInScope)},
                                                          },
                                                          stop));
  LC_TRY_ASSIGN(const XboxLogin login, xbox_login(launcher, tokens, services.clock, stop));
  {
    // The block releases the token lock before the file lock is taken, so the two are not held
    // together here.
    LC_TRY_ASSIGN(const TokenLock token_lock, lock_account_tokens(login.account.id, stop));
    LC_TRY(store_secret(*services.vault, login.account.id, login.secret));
  }
  // Held from load to save, so a change made by another holder of this lock cannot be overwritten
  // with an older list.
  PathLock file_lock(accounts_file(launcher.data_dir()));
  LC_TRY_ASSIGN(Accounts accounts, load_accounts(launcher.data_dir()));
  accounts.active = login.account.id;
  upsert_account(accounts.list, login.account);
  LC_TRY(save_accounts(launcher.data_dir(), accounts));
  return accounts;
}

}  // namespace launcher_core
