#pragma once
// What the sign-in services' answers share: how a refused status reads, and
// how the reply of a token service is read without its tokens ever reaching
// an error text.

#include <string_view>

#include "core/error.h"
#include "core/json/json_value.h"

namespace launcher_core {

// "{label}: {code} {reason}": Network for 429 and 5xx (worth trying later),
// Login for every other status.
LauncherError refused_status_error(std::string_view label, long status);

// A Data error of the JSON reader with the text it quotes from the document
// left out (the lexeme of a syntax error, the value of a type error).
LauncherError without_quoted_text(LauncherError error);

// Parses a reply that carries tokens and reads it as the record.
template <class T, class Reader>
Result<T> read_token_reply(std::string_view body, Reader&& reader) {
  auto parsed = [&]() -> Result<T> {
    LC_TRY_ASSIGN(const json::Value doc, json::parse(body));
    return reader(doc);
  }();
  if (!parsed) return std::unexpected(without_quoted_text(std::move(parsed).error()));
  return parsed;
}

}  // namespace launcher_core
