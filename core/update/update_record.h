#pragma once
// The records of the update feed: the signed document the feed serves, and
// the update it offers, which the page later hands back to install.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/json/json_value.h"

namespace launcher_core {

// One offered AppImage.
struct Update {
  std::string version;
  std::string url;
  std::string sha256;  // 64 hexadecimal digits, either case
  std::uint64_t size = 0;
  bool operator==(const Update&) const = default;
};

// The feed document: an Update's exact bytes and the author's signature over them.
struct Signed {
  std::string payload;    // standard Base64
  std::string signature;  // standard Base64 of 64 bytes
};

// All fields required, unknown keys ignored.
Result<Update> read_update(const json::Value& value);
Result<Signed> read_signed(const json::Value& value);
// {"version", "url", "sha256", "size"} in that order.
nlohmann::ordered_json update_to_json(const Update& update);

// Exactly 64 characters 0-9, a-f, A-F.
bool is_sha256_hex(std::string_view text);

// Integrity "the update is not signed by the author": every way in which an
// offer fails to prove its origin.
LauncherError unsigned_update_error();

}  // namespace launcher_core
