/*
 * Turns the raw head of a browser's request into the query values it carries. The target is cut
 * out of the head first, then resolved much as a browser resolves an address against an http base,
 * and the resulting query is searched by key. Scheme, host and port decide whether the target
 * resolves, but only the query is kept. Each step works on its arguments alone, without shared
 * state.
 */
#include "core/accounts/redirect_target.h"

#include "core/net/form_encoding.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Browsers drop tabs and line breaks anywhere in an address, and C0 controls
// and spaces at its ends.
std::string clean_address(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// The length of a leading "scheme:" (without the colon), or 0.
std::size_t scheme_length(std::string_view text) {
  // A scheme starts with a letter, so a target such as "/?code=a" gives 0 at once and is read as
  // relative to the base.
  if (text.empty() || !is_alpha(text.front())) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i;
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// The comparison is exact, so the caller lowers the scheme's letters first.
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
}

bool valid_port(std::string_view port) {
  // A colon with nothing after it is accepted, as is an authority without a port.
  if (port.empty()) return true;
  std::uint32_t value = 0;
  for (const char c : port) {
    if (!is_digit(c)) return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Testing after each digit keeps the value from overflowing however long the text is: it is at
    // most 65535 before a step, so at most 655359 after it.
    if (value > 65535) return false;
  }
  return true;
}

bool valid_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    return host.substr(1, host.size() - 2).find_first_not_of("0123456789abcdefABCDEF:.") ==
           std::string_view::npos;
  }
  for (const char c : host) {
    if (static_cast<unsigned char>(c) <= 0x20 ||
        std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// An authority: optional user information before the last "@", a host, and
// an optional port after the last ":" outside brackets.
bool valid_authority(std::string_view authority) {
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  const auto bracket = authority.rfind(']');
  const auto colon = authority.rfind(':');
  // In "[::1]:80" the last colon follows the bracket and splits off "80"; in "[::1]" it lies
  // inside, so the whole text is the host.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  return valid_host(host) && valid_port(port);
}

bool is_slash(char c, bool special) {
  return c == '/' || (special && c == '\\');
}

}  // namespace

std::string request_target(std::string_view head) {
  const std::string text = utf8_lossy(head);
  const auto first = text.find(' ');
  if (first == std::string::npos) return {};
  const auto second = text.find(' ', first + 1);
  // "GET /?code=a HTTP/1.1" gives "/?code=a". Without a second space everything after the first is
  // taken.
  return text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

std::optional<RedirectUrl> resolve_redirect_target(std::string_view raw) {
  const std::string target = clean_address(raw);
  std::string_view rest = target;
  bool special = true;  // the base is http
  bool has_authority = false;
  if (const std::size_t n = scheme_length(rest); n > 0) {
    std::string scheme;
    for (const char c : rest.substr(0, n))
      scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    special = is_special(scheme);
    rest.remove_prefix(n + 1);
    // A special address always names a host, however many slashes precede it.
    if (special) {
      while (!rest.empty() && is_slash(rest.front(), true)) rest.remove_prefix(1);
      has_authority = true;
    } else if (rest.starts_with("//")) {
      rest.remove_prefix(2);
      has_authority = true;
    }
  } else if (rest.size() >= 2 && is_slash(rest[0], special) && is_slash(rest[1], special)) {
    rest.remove_prefix(2);
    has_authority = true;
  }
  if (has_authority) {
    std::size_t end = 0;
    while (end < rest.size() && !is_slash(rest[end], special) && rest[end] != '?' && rest[end] != '#') ++end;
    if (!valid_authority(rest.substr(0, end)) && (special || end > 0)) return std::nullopt;
    rest.remove_prefix(end);
  }
  RedirectUrl url;
  // The fragment goes first, so a "?" behind a "#" starts no query: "/#a?b" has none, while "/?"
  // has an empty one.
  const auto hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  const auto question = rest.find('?');
  if (question != std::string_view::npos) url.query = std::string(rest.substr(question + 1));
  return url;
}

std::optional<std::string> query_param(const RedirectUrl& url, std::string_view key) {
  if (!url.query) return std::nullopt;
  std::string_view rest = *url.query;
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (piece.empty()) continue;
    // The pair is split at its first "=" before decoding, so "a=b=c" has the value "b=c" and an
    // encoded "=" in a key does not split it.
    const auto eq = piece.find('=');
    const std::string name = form_decode(piece.substr(0, eq));
    if (name != key) continue;
    // A key without "=" counts as present with an empty value, which differs from the none
    // returned for a missing key.
    return eq == std::string_view::npos ? std::string() : form_decode(piece.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace launcher_core
