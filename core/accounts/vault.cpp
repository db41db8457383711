/*
 * Converts a Secret to and from the JSON text kept in the vault. store_secret writes through
 * secret_text, and read_secret must accept the same three keys.
 */
#include "core/accounts/vault.h"

#include <nlohmann/json.hpp>

#include "core/fs/files.h"
#include "core/json/read.h"

namespace launcher_core {

std::string secret_text(const Secret& secret) {
  // The ordered type keeps the insertion order; plain nlohmann::json would sort the keys and put
  // "expires" first.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["refresh"] = secret.refresh;
  out["minecraft"] = secret.minecraft;
  out["expires"] = secret.expires;
  return compact_json(out);
}

Result<Secret> read_secret(std::string_view text) {
  // The lambda gathers every early return of the LC_TRY_ASSIGN lines, so one check below can
  // replace the message of each.
  auto parsed = [&]() -> Result<Secret> {
    LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
    LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct Secret"));
    Secret secret;
    LC_TRY_ASSIGN(secret.refresh, r.required<std::string>("refresh", json::read_string));
    LC_TRY_ASSIGN(secret.minecraft, r.required<std::string>("minecraft", json::read_string));
    LC_TRY_ASSIGN(secret.expires, r.required<std::uint64_t>("expires", json::read_u64));
    return secret;
  }();
  // A reader's message may quote part of the text, and the text is a secret.
  if (!parsed) return fail(ErrorKind::Data, "the stored secret is not valid");
  return parsed;
}

Status store_secret(Vault& vault, std::string_view account_id, const Secret& secret) {
  return vault.set(account_id, secret_text(secret));
}

}  // namespace launcher_core
