/*
 * Sorts refused statuses into error kinds and cuts quoted document text out of JSON read errors.
 */
#include "core/accounts/service_reply.h"

#include <fmt/format.h>

#include <regex>

#include "core/net/status_text.h"

namespace launcher_core {

LauncherError refused_status_error(std::string_view label, long status) {
  const ErrorKind kind =
      status == 429 || (status >= 500 && status <= 599) ? ErrorKind::Network : ErrorKind::Login;
  return LauncherError(kind, fmt::format("{}: {}", label, status_text(status)));
}

LauncherError without_quoted_text(LauncherError error) {
  if (error.kind() != ErrorKind::Data) return error;
  static const std::regex lexeme("; last read: '.*'( at line \\d+ column \\d+)$");
  static const std::regex value("(invalid (type|value): string) \".*\"(, expected )");
  std::string text = std::regex_replace(error.text(), lexeme, "$1");
  text = std::regex_replace(text, value, "$1$3");
  return LauncherError(ErrorKind::Data, std::move(text));
}

}  // namespace launcher_core
