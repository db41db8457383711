/*
 * Reads accounts.json into an Accounts record, writes it back, and offers the list operations that
 * the account code shares. A change goes through load_accounts, an edit of the record in memory,
 * and save_accounts, which writes the whole record again. Neither of those two takes a lock, so a
 * caller that changes the file must hold PathLock on accounts_file from before the load until
 * after the save, as update_account does; otherwise a change saved in between would be lost.
 */
#include "core/accounts/account_store.h"

#include <sys/stat.h>

#include "core/fs/files.h"
#include "core/json/read.h"

namespace launcher_core {

namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

Result<Account> read_account(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct Account"));
  Account account;
  LC_TRY_ASSIGN(account.id, r.required<std::string>("id", json::read_string));
  LC_TRY_ASSIGN(account.name, r.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(account.skin, r.optional<std::string>("skin", json::read_string));
  return account;
}

}  // namespace

std::filesystem::path accounts_file(const std::filesystem::path& data_dir) {
  return data_dir / "accounts.json";
}

Result<Accounts> parse_accounts(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct Accounts"));
  Accounts accounts;
  LC_TRY_ASSIGN(accounts.active, r.optional<std::string>("active", json::read_string));
  LC_TRY_ASSIGN(accounts.list, r.required<std::vector<Account>>("list", [](const json::Value& v) {
    return json::read_list<Account>(v, read_account);
  }));
  return accounts;
}

Result<Accounts> load_accounts(const std::filesystem::path& data_dir) {
  const auto path = accounts_file(data_dir);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Accounts{};
  LC_TRY_ASSIGN(const std::string text, read_file(path));
  return parse_accounts(text);
}

// ordered_json keeps insertion order, so the order of these assignments is the order of the keys
// in the file and in the view.
nlohmann::ordered_json accounts_json(const Accounts& accounts) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Account& a : accounts.list) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["id"] = a.id;
    entry["name"] = a.name;
    entry["skin"] = optional_text(a.skin);
    list.push_back(std::move(entry));
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["active"] = optional_text(accounts.active);
  out["list"] = std::move(list);
  return out;
}

std::string write_accounts_view(const Accounts& accounts) {
  return compact_json(accounts_json(accounts));
}

Status save_accounts(const std::filesystem::path& data_dir, const Accounts& accounts) {
  return write_json_atomic(accounts_file(data_dir), accounts_json(accounts));
}

// Replacing in place keeps the account's position, which remove_account relies on when it picks
// the first remaining account. With ids a, b, a new b leaves a, b; a new c gives a, b, c.
void upsert_account(std::vector<Account>& list, const Account& account) {
  for (Account& existing : list) {
    if (existing.id == account.id) {
      existing = account;
      return;
    }
  }
  list.push_back(account);
}

// The result points into `list`, so it is valid only until the vector changes or goes away.
const Account* find_account(const std::vector<Account>& list, std::string_view id) {
  for (const Account& a : list) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

Status update_account(const std::filesystem::path& data_dir, const std::optional<std::string>& skin) {
  PathLock lock(accounts_file(data_dir));
  LC_TRY_ASSIGN(Accounts accounts, load_accounts(data_dir));
  // When the active id matches no entry, the loop changes nothing and the record is saved as
  // loaded.
  if (accounts.active) {
    for (Account& a : accounts.list) {
      if (a.id == *accounts.active) {
        a.skin = skin;
        break;
      }
    }
  }
  return save_accounts(data_dir, accounts);
}

Result<std::string> active_account(const std::filesystem::path& data_dir) {
  LC_TRY_ASSIGN(Accounts accounts, load_accounts(data_dir));
  if (!accounts.active) return fail(ErrorKind::NoAccount);
  return std::move(*accounts.active);
}

}  // namespace launcher_core
