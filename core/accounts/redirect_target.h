#pragma once
// What the loopback listener reads from the browser's redirect: the request
// target of its first line, resolved against "http://localhost", and the
// pairs of its query.

#include <optional>
#include <string>
#include <string_view>

namespace launcher_core {

struct RedirectUrl {
  // Between the first "?" and any "#"; none without a "?".
  std::optional<std::string> query;
};

// The second space-separated piece of the request head (decoded as UTF-8,
// invalid sequences replaced), or empty when there is none.
std::string request_target(std::string_view head);
// None when the target cannot be resolved as an address: an authority with an
// empty or malformed host, or a port that is not a number up to 65535.
std::optional<RedirectUrl> resolve_redirect_target(std::string_view target);
// The decoded value of the first query pair whose decoded key is exactly `key`.
std::optional<std::string> query_param(const RedirectUrl& url, std::string_view key);

}  // namespace launcher_core
