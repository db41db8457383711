/*
 * Parses a call's payload once, looks up arguments in it by key and words the refusals. The
 * constructor reports no failure: it keeps a bytes form or a parse error, and find turns that into
 * a refusal naming the key asked for. A command that reads no keys is therefore not refused for a
 * bad payload here.
 */
#include "app/dispatch/arg_readers.h"

#include <fmt/format.h>

namespace vantorel {

namespace json = launcher_core::json;

namespace {
bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}
}  // namespace

CallArgs::CallArgs(const CommandPayload& payload) {
  if (payload.form == CommandPayload::Form::Bytes) {
    bytes_ = true;
    return;
  }
  // No payload at all reads as an object without keys.
  if (blank(payload.data)) return;
  auto parsed = json::parse(payload.data);
  if (parsed) {
    root_ = std::move(*parsed);
  } else {
    parse_error_ = std::move(parsed).error();
  }
}

ArgResult<const json::Value*> CallArgs::find(std::string_view command, std::string_view key) const {
  if (bytes_) return std::unexpected(invalid_args_text(key, command, bytes_payload_reason(command, key)));
  if (parse_error_) return std::unexpected(invalid_args_text(key, command, parse_error_->message()));
  // A payload that is no object has no keys.
  if (!root_.is_object()) return nullptr;
  return root_.find(key);
}

ArgResult<const json::Value*> CallArgs::require(std::string_view command, std::string_view key) const {
  // A refusal from find passes through unchanged. A key that holds JSON null is present, so it is
  // not refused here but left to the value's reader.
  auto found = find(command, key);
  if (found && *found == nullptr) {
    return std::unexpected(invalid_args_text(key, command, missing_key_reason(command, key)));
  }
  return found;
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  // For key "id" of command "play" with no such key, the full text is: invalid args `id` for
  // command `play`: command play missing required key id.
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command,
                     key);
}

launcher_core::Result<std::filesystem::path> read_path(const json::Value& value) {
  LC_TRY_ASSIGN(std::string text, json::read_string(value));
  return std::filesystem::path(std::move(text));
}

}  // namespace vantorel
