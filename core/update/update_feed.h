#pragma once
// The signed update feed: where it is, and the proof that its offer comes
// from the program's author before anything of the offer is used.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/net/http_client.h"
#include "core/update/update_record.h"

namespace launcher_core {

// The platform's feed: every ".json" of the configured address becomes
// "-linux.json" (/updates/latest.json is fetched as /updates/latest-linux.json).
std::string feed_address(std::string_view update_url);

// The update that a feed document proves with the author's key (standard
// Base64 of 32 bytes): Data when the document or its payload is not the
// record, Integrity (unsigned_update_error) for any failure of the proof or a
// malformed sha256.
Result<Update> open_signed_update(std::string_view feed_body, std::string_view public_key_base64);

// Fetches the feed (retrying GET) and proves its update.
Result<Update> fetch_signed_update(HttpClient& client, std::string_view update_url,
                                   std::string_view public_key_base64, std::stop_token stop = {});

// The proven update when its version is newer than the running one, else none.
Result<std::optional<Update>> fetch_newer_update(HttpClient& client, std::string_view update_url,
                                                 std::string_view public_key_base64,
                                                 std::string_view running_version, std::stop_token stop = {});

// Succeeds only when the feed proves exactly this update now and it is newer
// than the running version: an update handed in from elsewhere (the page)
// is installed only as the author signed it. Integrity otherwise, also when
// the feed or the key is not configured.
Status confirm_offered_update(HttpClient& client, std::string_view update_url,
                              std::string_view public_key_base64, std::string_view running_version,
                              const Update& offered, std::stop_token stop = {});

}  // namespace launcher_core
