#pragma once
// Records that may come as an object (keys in any order) or as an array of
// their fields in declaration order, and enumerations written as a word or as
// an object with that word as its only key.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/error.h"
#include "core/json/read.h"

namespace launcher_core::json {

class RecordReader : public FieldReaders<RecordReader> {
 public:
  // What an array shorter than the record means: the missing fields take their
  // defaults, or the read fails.
  enum class ShortArray { Defaults, Fails };

  // `expected` names the record in type errors ("struct Theme"); `fields` are
  // its keys in declaration order, which is also the order of the array form.
  static Result<RecordReader> open(const Value& value, std::string_view expected,
                                   std::span<const std::string_view> fields, ShortArray short_array);

  // The field's value, null pointer when absent, or the duplicate error.
  Result<const Value*> find(std::string_view field) const;

  // Fails with "missing field `x`".
  LauncherError missing(std::string_view field) const;

 private:
  RecordReader(const Value* value, std::span<const std::string_view> fields)
      : value_(value), fields_(fields) {}
  const Value* value_;
  std::span<const std::string_view> fields_;
  std::optional<ObjectReader> object_;
};

// The index of the word among `words`, for a string or a one-key object whose
// value is null; otherwise "unknown variant `x`, expected one of `a`, `b`, ...".
Result<std::size_t> read_word(const Value& value, std::span<const std::string_view> words);

// An integer from 0 to 65535 written without fraction or exponent.
Result<std::uint16_t> read_u16(const Value& value);

}  // namespace launcher_core::json
