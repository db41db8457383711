/*
 * Turns parsed JSON into the feed's two records and an Update back into JSON. The readers stop at
 * the first field that cannot be read and return that error, so a caller gets a complete record or
 * none. They check that fields are present and readable, while the form of sha256 is left to
 * is_sha256_hex.
 */
#include "core/update/update_record.h"

#include "core/json/read.h"

namespace launcher_core {

Result<Update> read_update(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct Update"));
  Update update;
  LC_TRY_ASSIGN(update.version, r.required<std::string>("version", json::read_string));
  LC_TRY_ASSIGN(update.url, r.required<std::string>("url", json::read_string));
  LC_TRY_ASSIGN(update.sha256, r.required<std::string>("sha256", json::read_string));
  LC_TRY_ASSIGN(update.size, r.required<std::uint64_t>("size", json::read_u64));
  return update;
}

Result<Signed> read_signed(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct Signed"));
  Signed document;
  LC_TRY_ASSIGN(document.payload, r.required<std::string>("payload", json::read_string));
  LC_TRY_ASSIGN(document.signature, r.required<std::string>("signature", json::read_string));
  return document;
}

nlohmann::ordered_json update_to_json(const Update& update) {
  // The ordered type keeps the order of insertion, so the assignments below fix the order of the
  // keys in the output.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["version"] = update.version;
  out["url"] = update.url;
  out["sha256"] = update.sha256;
  out["size"] = update.size;
  return out;
}

bool is_sha256_hex(std::string_view text) {
  // The length test is needed as well, because an empty text has no wrong character either.
  return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

LauncherError unsigned_update_error() {
  return LauncherError(ErrorKind::Integrity, "the update is not signed by the author");
}

}  // namespace launcher_core
