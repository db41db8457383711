/*
 * Reads a parsed JSON value as a record, as a word from a list or as a 16-bit number, and turns a
 * mismatch into an error. Opening a record settles its form: an object is handed to an
 * ObjectReader, while an array is matched by position against the field list. Later lookups go
 * through find, which gives the same kind of answer for both forms. The reader holds a pointer to
 * the value and a span over the field names, so both must outlive it.
 */
#include "core/json/record.h"

#include <fmt/format.h>

namespace launcher_core::json {

Result<RecordReader> RecordReader::open(const Value& value, std::string_view expected,
                                        std::span<const std::string_view> fields, ShortArray short_array) {
  RecordReader reader(&value, fields);
  if (value.is_object()) {
    // Setting object_ is what marks the object form; find goes by position only while it is empty.
    LC_TRY_ASSIGN(reader.object_, ObjectReader::open(value, expected));
    return reader;
  }
  if (!value.is_array()) return std::unexpected(invalid_type(value, expected));
  const std::size_t n = value.items.size();
  // Too many elements fail in both ShortArray modes, since the extra ones have no field name.
  if (n > fields.size()) {
    return std::unexpected(
        error_at(fmt::format("invalid length {}, expected fewer elements in array", n), value.end));
  }
  // With three fields and two elements, Fails stops here, while Defaults opens the record and find
  // then returns null for the third field.
  if (n < fields.size() && short_array == ShortArray::Fails) {
    return std::unexpected(
        error_at(fmt::format("invalid length {}, expected {} with {} elements", n, expected, fields.size()),
                 value.end));
  }
  return reader;
}

Result<const Value*> RecordReader::find(std::string_view field) const {
  if (object_) return object_->find(field);
  // Both bounds are needed: the array may be shorter than the field list, and an unknown name must
  // run off the end.
  for (std::size_t i = 0; i < fields_.size() && i < value_->items.size(); ++i) {
    if (fields_[i] == field) return &value_->items[i];
  }
  return static_cast<const Value*>(nullptr);
}

LauncherError RecordReader::missing(std::string_view field) const {
  return error_at(fmt::format("missing field `{}`", field), value_->end);
}

namespace {
std::string expected_words(std::span<const std::string_view> words) {
  if (words.size() == 1) return fmt::format("`{}`", words[0]);
  if (words.size() == 2) return fmt::format("`{}` or `{}`", words[0], words[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", words[i]);
  }
  return out;
}

Result<std::size_t> word_index(std::string_view word, const Value& at,
                               std::span<const std::string_view> words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == word) return i;
  }
  return std::unexpected(
      error_at(fmt::format("unknown variant `{}`, expected {}", word, expected_words(words)), at.end));
}
}  // namespace

Result<std::size_t> read_word(const Value& value, std::span<const std::string_view> words) {
  if (value.is_string()) return word_index(value.text, value, words);
  if (value.is_object()) {
    // The size is checked before front() is called, which an empty object would not allow.
    if (value.members.size() != 1) return std::unexpected(invalid_value(value, "map with a single key"));
    const auto& [word, inner] = value.members.front();
    LC_TRY_ASSIGN(const std::size_t index, word_index(word, value, words));
    if (!inner.is_null()) return std::unexpected(invalid_type(inner, "unit variant"));
    return index;
  }
  return std::unexpected(invalid_type(value, "string or map"));
}

Result<std::uint16_t> read_u16(const Value& value) {
  if (value.type == Type::Unsigned) {
    if (value.unsigned_ > 0xFFFF) return std::unexpected(invalid_value(value, "u16"));
    return static_cast<std::uint16_t>(value.unsigned_);
  }
  // An Integer is reported as a bad value, not as a bad type, because it is still a number.
  if (value.type == Type::Integer) return std::unexpected(invalid_value(value, "u16"));
  return std::unexpected(invalid_type(value, "u16"));
}

}  // namespace launcher_core::json
