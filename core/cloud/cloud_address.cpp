/*
 * Builds the addresses of cloud requests and decides which of them may carry a credential.
 * cloud_path joins a prefix and one value, cloud_address puts the configured address before a
 * path, and credential_cloud_address passes that result on only when may_carry_bearer accepts it.
 * All of it works on text alone, with no shared state and no name lookup.
 */
#include "core/cloud/cloud_address.h"

#include <algorithm>

#include "core/net/url_segment.h"
#include "core/text/ascii.h"

namespace launcher_core {

namespace {

constexpr std::string_view kCreatorRoot = "/api/creator";

// The host part of an address after "scheme://", without user info or port.
std::string_view host_of(std::string_view rest) {
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // In "localhost@other:80" the host is "other"; a loopback name in the user info does not count.
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  // An IPv6 host has colons of its own, so it is cut at the bracket: "[::1]:80" gives "[::1]".
  // Without a closing bracket, npos + 1 wraps to 0 and the empty host matches no loopback name.
  if (rest.starts_with("[")) return rest.substr(0, rest.find(']') + 1);
  return rest.substr(0, rest.find(':'));
}

}  // namespace

Result<std::string> cloud_address(const Endpoints& endpoints, std::string_view path) {
  if (endpoints.cloud.empty()) return fail(ErrorKind::CloudNotConfigured);
  return endpoints.cloud + std::string(path);
}

Result<std::string> cloud_path(std::string_view prefix, std::string_view value) {
  if (value.empty()) return fail(unsafe_segment_error(value));
  std::string segment;
  if (std::all_of(value.begin(), value.end(), [](char c) { return c == '.'; })) {
    for (std::size_t i = 0; i < value.size(); ++i) segment += "%2E";
  } else {
    segment = percent_encode_segment(value);
  }
  return std::string(prefix) + "/" + segment;
}

bool is_creator_path(std::string_view path) {
  if (!path.starts_with(kCreatorRoot)) return false;
  // The root must end at a segment border: "/api/creator?x=1" matches, "/api/creators" does not.
  const std::string_view rest = path.substr(kCreatorRoot.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?';
}

bool may_carry_bearer(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return false;
  const std::string scheme = ascii_lowered(url.substr(0, scheme_end));
  if (scheme == "https") return true;
  if (scheme != "http") return false;
  const std::string host = ascii_lowered(host_of(url.substr(scheme_end + 3)));
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

Result<std::string> credential_cloud_address(const Endpoints& endpoints, std::string_view path) {
  LC_TRY_ASSIGN(std::string url, cloud_address(endpoints, path));
  if (!may_carry_bearer(url)) return fail(ErrorKind::Network, "the cloud address does not use https");
  return url;
}

}  // namespace launcher_core
