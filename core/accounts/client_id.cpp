/*
 * Lets a configured client id through only when its trimmed text has one of four UUID shapes,
 * keeping its case, braces and prefix as written.
 */
#include "core/accounts/client_id.h"

#include "core/config.h"
#include "core/text/ascii.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

// Empty text needs its own check, since find_first_not_of returns npos for it as well.
bool all_hex(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// Hyphens at 8, 13, 18 and 23 leave groups of 8, 4, 4, 4 and 12 digits.
bool is_hyphenated(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !all_hex(text.substr(i, 1))) return false;
  }
  return true;
}

// The length selects the one possible shape and keeps the substr calls in range: 38 is 36 plus two
// braces, 45 is 36 plus a nine-character prefix.
bool is_uuid(std::string_view text) {
  switch (text.size()) {
    case 32:
      return all_hex(text);
    case 36:
      return is_hyphenated(text);
    case 38:
      return text.front() == '{' && text.back() == '}' && is_hyphenated(text.substr(1, 36));
    case 45:
      return ascii_iequals(text.substr(0, 9), "urn:uuid:") && is_hyphenated(text.substr(9));
    default:
      return false;
  }
}

}  // namespace

Result<std::string> client_id_from(std::string_view configured) {
  const std::string_view trimmed = trim_unicode_space(configured);
  if (!is_uuid(trimmed)) return fail(ErrorKind::LoginNotConfigured);
  return std::string(trimmed);
}

Result<std::string> client_id() {
  return client_id_from(config().microsoft_client_id);
}

}  // namespace launcher_core
