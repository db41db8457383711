#pragma once
// Strict readers of record fields on top of the parsed tree. Their messages
// follow one form ("missing field `x`", "duplicate field `x`", "invalid type:
// string \"a\", expected u32"), each followed by the line and column.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json/json_value.h"

namespace launcher_core::json {

LauncherError invalid_type(const Value& value, std::string_view expected);
LauncherError invalid_value(const Value& value, std::string_view expected);
// "unknown variant `x`, expected one of `a`, `b`" for a text that is none of the words.
LauncherError unknown_variant(const Value& value, std::span<const std::string_view> words);

Result<bool> read_bool(const Value& value);
Result<std::string> read_string(const Value& value);
Result<std::uint32_t> read_u32(const Value& value);
Result<std::uint64_t> read_u64(const Value& value);
Result<std::int64_t> read_i64(const Value& value);
Result<double> read_f64(const Value& value);
// Any JSON value, kept as it is.
Result<nlohmann::json> read_any(const Value& value);

template <class T>
using FieldReader = std::function<Result<T>(const Value&)>;

// Null reads as none, anything else through the inner reader.
template <class T>
Result<std::optional<T>> read_optional(const Value& value, const FieldReader<T>& inner) {
  if (value.is_null()) return std::optional<T>{};
  auto v = inner(value);
  if (!v) return std::unexpected(std::move(v).error());
  return std::optional<T>(std::move(*v));
}

template <class T>
Result<std::vector<T>> read_list(const Value& value, const FieldReader<T>& inner) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.items.size());
  for (const auto& item : value.items) {
    auto v = inner(item);
    if (!v) return std::unexpected(std::move(v).error());
    out.push_back(std::move(*v));
  }
  return out;
}

// A JSON map: a repeated key keeps the later value. Entries in document order
// of each key's first occurrence.
template <class T>
Result<std::vector<std::pair<std::string, T>>> read_map(const Value& value, const FieldReader<T>& inner) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "a map"));
  std::vector<std::pair<std::string, T>> out;
  std::map<std::string, std::size_t, std::less<>> index;
  for (const auto& [key, member] : value.members) {
    auto v = inner(member);
    if (!v) return std::unexpected(std::move(v).error());
    auto [it, inserted] = index.emplace(key, out.size());
    if (inserted) {
      out.emplace_back(key, std::move(*v));
    } else {
      out[it->second].second = std::move(*v);
    }
  }
  return out;
}

// A JSON map into a sorted map, a repeated key keeping the later value.
template <class T>
Result<std::map<std::string, T, std::less<>>> read_text_map(const Value& value, const FieldReader<T>& inner) {
  auto entries = read_map<T>(value, inner);
  if (!entries) return std::unexpected(std::move(entries).error());
  std::map<std::string, T, std::less<>> out;
  for (auto& [key, item] : *entries) out.insert_or_assign(std::move(key), std::move(item));
  return out;
}

// Field readers of a list and of a sorted map whose items the inner reader reads.
template <class T>
FieldReader<std::vector<T>> list_of(FieldReader<T> inner) {
  return [inner = std::move(inner)](const Value& v) { return read_list<T>(v, inner); };
}
template <class T>
FieldReader<std::map<std::string, T, std::less<>>> text_map_of(FieldReader<T> inner) {
  return [inner = std::move(inner)](const Value& v) { return read_text_map<T>(v, inner); };
}

// The typed field readers every record reader offers. `Self` provides
// find(key) (the value, null pointer when absent, or the duplicate error) and
// missing(key) (the "missing field `key`" error).
template <class Self>
class FieldReaders {
 public:
  template <class T>
  Result<T> required(std::string_view key, const FieldReader<T>& reader) const {
    auto v = self().find(key);
    if (!v) return std::unexpected(std::move(v).error());
    if (*v == nullptr) return std::unexpected(self().missing(key));
    return reader(**v);
  }

  // Absent or null reads as none.
  template <class T>
  Result<std::optional<T>> optional(std::string_view key, const FieldReader<T>& reader) const {
    auto v = self().find(key);
    if (!v) return std::unexpected(std::move(v).error());
    if (*v == nullptr || (*v)->is_null()) return std::optional<T>{};
    auto r = reader(**v);
    if (!r) return std::unexpected(std::move(r).error());
    return std::optional<T>(std::move(*r));
  }

  // Absent reads as the default; a present value (null included) goes through the reader.
  template <class T>
  Result<T> or_default(std::string_view key, const FieldReader<T>& reader, T fallback) const {
    auto v = self().find(key);
    if (!v) return std::unexpected(std::move(v).error());
    if (*v == nullptr) return fallback;
    return reader(**v);
  }

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

// Reads the members of one record. Keys the record does not ask for are
// ignored; a key it asks for that occurs twice fails.
class ObjectReader : public FieldReaders<ObjectReader> {
 public:
  // Fails with "invalid type: ..., expected {expected}" when the value is no object.
  static Result<ObjectReader> open(const Value& value, std::string_view expected);

  // The member's value, null pointer when absent, or the duplicate error.
  Result<const Value*> find(std::string_view key) const;

  // The member's value, or "missing field `key`".
  Result<const Value*> require(std::string_view key) const;

  LauncherError missing(std::string_view key) const;

  const Value& value() const { return *value_; }

 private:
  explicit ObjectReader(const Value* value) : value_(value) {}
  const Value* value_;
};

}  // namespace launcher_core::json
