/*
 * Turns parsed JSON values into C++ values, or into errors that carry a line and column. The
 * scalar readers go by the type the parser recorded and never convert text to numbers or the
 * reverse. ObjectReader looks up a record's members by key, and the value found is then handed to
 * one of those readers.
 */
#include "core/json/read.h"

#include <fmt/format.h>

#include <limits>

namespace launcher_core::json {

LauncherError invalid_type(const Value& value, std::string_view expected) {
  return error_at(fmt::format("invalid type: {}, expected {}", describe(value), expected), value.end);
}

LauncherError invalid_value(const Value& value, std::string_view expected) {
  return error_at(fmt::format("invalid value: {}, expected {}", describe(value), expected), value.end);
}

LauncherError unknown_variant(const Value& value, std::span<const std::string_view> words) {
  std::string expected;
  for (const auto word : words) {
    if (!expected.empty()) expected += ", ";
    expected += fmt::format("`{}`", word);
  }
  // Quotes the value's text, so it is meant for string values; a boolean or null would show as
  // empty.
  return error_at(fmt::format("unknown variant `{}`, expected one of {}", value.text, expected), value.end);
}

Result<bool> read_bool(const Value& value) {
  if (value.type != Type::Bool) return std::unexpected(invalid_type(value, "a boolean"));
  return value.boolean;
}

Result<std::string> read_string(const Value& value) {
  if (value.type != Type::String) return std::unexpected(invalid_type(value, "a string"));
  return value.text;
}

namespace {
template <class T>
Result<T> read_unsigned(const Value& value, std::string_view name) {
  // The parser stores every whole number from zero up as Unsigned, so Integer here means negative.
  // For u32, 4294967296 and -1 are both invalid values, while 1.0 is a Float and so an invalid
  // type.
  if (value.type == Type::Unsigned) {
    if (value.unsigned_ > std::numeric_limits<T>::max()) return std::unexpected(invalid_value(value, name));
    return static_cast<T>(value.unsigned_);
  }
  if (value.type == Type::Integer) return std::unexpected(invalid_value(value, name));
  return std::unexpected(invalid_type(value, name));
}
}  // namespace

Result<std::uint32_t> read_u32(const Value& value) {
  return read_unsigned<std::uint32_t>(value, "u32");
}
Result<std::uint64_t> read_u64(const Value& value) {
  return read_unsigned<std::uint64_t>(value, "u64");
}

Result<std::int64_t> read_i64(const Value& value) {
  if (value.type == Type::Integer) return value.integer;
  if (value.type == Type::Unsigned) {
    // Compared as unsigned, since the limit fits there: 9223372036854775807 passes and
    // 9223372036854775808 is refused before the cast.
    if (value.unsigned_ > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(invalid_value(value, "i64"));
    }
    return static_cast<std::int64_t>(value.unsigned_);
  }
  return std::unexpected(invalid_type(value, "i64"));
}

Result<double> read_f64(const Value& value) {
  switch (value.type) {
    case Type::Float:
      return value.floating;
    case Type::Integer:
      // Whole numbers beyond 2^53 in size may round, as 9007199254740993 becomes 9007199254740992.
      return static_cast<double>(value.integer);
    case Type::Unsigned:
      return static_cast<double>(value.unsigned_);
    default:
      return std::unexpected(invalid_type(value, "f64"));
  }
}

Result<nlohmann::json> read_any(const Value& value) {
  return value.to_json();
}

Result<ObjectReader> ObjectReader::open(const Value& value, std::string_view expected) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, expected));
  // The reader keeps a pointer, so the value must outlive it.
  return ObjectReader(&value);
}

Result<const Value*> ObjectReader::find(std::string_view key) const {
  const Value* found = nullptr;
  // Goes through all members even after a match, because a second match is an error here, whereas
  // Value::find takes the last one.
  for (std::size_t i = 0; i < value_->members.size(); ++i) {
    if (value_->members[i].first != key) continue;
    if (found != nullptr) {
      // key_positions runs parallel to members, so index i points at the repeated key.
      return std::unexpected(error_at(fmt::format("duplicate field `{}`", key), value_->key_positions[i]));
    }
    found = &value_->members[i].second;
  }
  return found;
}

Result<const Value*> ObjectReader::require(std::string_view key) const {
  auto v = find(key);
  if (!v) return v;
  // Only an absent key counts as missing; a member written as null is returned as a value.
  if (*v == nullptr) return std::unexpected(missing(key));
  return v;
}

LauncherError ObjectReader::missing(std::string_view key) const {
  // An absent field has no position of its own, so the end of the object is reported.
  return error_at(fmt::format("missing field `{}`", key), value_->end);
}

}  // namespace launcher_core::json
