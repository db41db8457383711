#pragma once
// accounts.json: every Microsoft account that has signed in, and which one is
// active. Nothing secret lives here; the tokens are in the keyring under the
// account's id.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace launcher_core {

struct Account {
  // The game profile id; also the name of the account's keyring entry.
  std::string id;
  std::string name;
  // Address of the active skin texture.
  std::optional<std::string> skin;
  bool operator==(const Account&) const = default;
};

struct Accounts {
  // Normally the id of an entry of `list`, but a hand-edited file may say otherwise.
  std::optional<std::string> active;
  // In the order the accounts were first added.
  std::vector<Account> list;
  bool operator==(const Accounts&) const = default;
};

std::filesystem::path accounts_file(const std::filesystem::path& data_dir);

// A missing file reads as no accounts. Io when unreadable, Data when malformed.
Result<Accounts> load_accounts(const std::filesystem::path& data_dir);
Result<Accounts> parse_accounts(std::string_view text);
Status save_accounts(const std::filesystem::path& data_dir, const Accounts& accounts);

// Replaces the first entry with the same id in place, else appends.
void upsert_account(std::vector<Account>& list, const Account& account);
// The first entry with that id, or null.
const Account* find_account(const std::vector<Account>& list, std::string_view id);

// Sets the active account's skin and saves (also when nothing is active).
Status update_account(const std::filesystem::path& data_dir, const std::optional<std::string>& skin);
// The active id as written, without looking it up in the list; NoAccount when unset.
Result<std::string> active_account(const std::filesystem::path& data_dir);

// The record in its file order, none as null: the file's content and, written
// compact, the accounts view the page receives.
nlohmann::ordered_json accounts_json(const Accounts& accounts);
std::string write_accounts_view(const Accounts& accounts);

}  // namespace launcher_core
