/*
 * Takes a feed from its address to a proven offer, each function building on the one before.
 * confirm_offered_update calls fetch_newer_update, which calls fetch_signed_update, which fetches
 * from feed_address and hands the body to open_signed_update. The offer's fields are read only
 * after the signature over the payload bytes has passed. A failure at any step ends the chain and
 * is returned to the caller, and nothing is kept between calls.
 */
#include "core/update/update_feed.h"

#include <algorithm>

#include "core/net/requests.h"
#include "core/text/base64.h"
#include "core/text/version_compare.h"
#include "core/update/ed25519_strict.h"

namespace launcher_core {

namespace {

constexpr std::string_view kPlatformTag = "linux";

// A wrong length is treated like undecodable text, so the verifier gets arrays of exactly the size
// it needs.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> decode_exact(std::string_view text) {
  const auto bytes = base64_decode_canonical(text);
  if (!bytes || bytes->size() != N) return std::nullopt;
  std::array<std::uint8_t, N> out{};
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

}  // namespace

std::string feed_address(std::string_view update_url) {
  constexpr std::string_view kJson = ".json";
  const std::string replacement = "-" + std::string(kPlatformTag) + ".json";
  std::string out;
  std::size_t start = 0;
  while (true) {
    // The search goes on in the original text behind each match, so the ".json" inside the
    // replacement is not found again. "a.json?b=c.json" becomes "a-linux.json?b=c-linux.json", and
    // an address without ".json" comes back unchanged.
    const std::size_t at = update_url.find(kJson, start);
    if (at == std::string_view::npos) break;
    out.append(update_url.substr(start, at - start));
    out += replacement;
    start = at + kJson.size();
  }
  out.append(update_url.substr(start));
  return out;
}

Result<Update> open_signed_update(std::string_view feed_body, std::string_view public_key_base64) {
  LC_TRY_ASSIGN(const json::Value document, json::parse(feed_body));
  LC_TRY_ASSIGN(const Signed feed, read_signed(document));
  const auto key = decode_exact<32>(public_key_base64);
  if (!key) return fail(unsigned_update_error());
  // The signature covers these decoded bytes, not their Base64 text, and the same bytes are parsed
  // below.
  const auto payload = base64_decode_canonical(feed.payload);
  if (!payload) return fail(unsigned_update_error());
  const auto signature = decode_exact<64>(feed.signature);
  if (!signature) return fail(unsigned_update_error());
  if (!verify_ed25519_strict(*key, *signature, *payload)) return fail(unsigned_update_error());
  // Only signed bytes are read from here on.
  LC_TRY_ASSIGN(const json::Value payload_document, json::parse(*payload));
  LC_TRY_ASSIGN(Update update, read_update(payload_document));
  if (!is_sha256_hex(update.sha256)) return fail(unsigned_update_error());
  return update;
}

Result<Update> fetch_signed_update(HttpClient& client, std::string_view update_url,
                                   std::string_view public_key_base64, std::stop_token stop) {
  LC_TRY_ASSIGN(const HttpResponse response, send_get(client, feed_address(update_url), stop));
  return open_signed_update(response.body, public_key_base64);
}

Result<std::optional<Update>> fetch_newer_update(HttpClient& client, std::string_view update_url,
                                                 std::string_view public_key_base64,
                                                 std::string_view running_version, std::stop_token stop) {
  LC_TRY_ASSIGN(Update update, fetch_signed_update(client, update_url, public_key_base64, stop));
  // An equal version is not greater, so a feed that offers the running version gives none, as an
  // older one does.
  if (compare_versions(update.version, running_version) != std::strong_ordering::greater) return std::nullopt;
  return std::optional<Update>(std::move(update));
}

Status confirm_offered_update(HttpClient& client, std::string_view update_url,
                              std::string_view public_key_base64, std::string_view running_version,
                              const Update& offered, std::stop_token stop) {
  // Checked first, so that no request is sent when there is nothing to prove the offer with.
  if (update_url.empty() || public_key_base64.empty()) return fail(unsigned_update_error());
  LC_TRY_ASSIGN(const std::optional<Update> newer,
                fetch_newer_update(client, update_url, public_key_base64, running_version, stop));
  // An empty optional equals no Update, so "nothing newer" fails here too. All four fields must
  // match, and sha256 is compared with its letter case.
  if (newer != offered) return fail(unsigned_update_error());
  return {};
}

}  // namespace launcher_core
