#pragma once
// A parsed JSON document that keeps what the strict readers need and a plain
// parse would lose: every member of an object in document order (repeated keys
// included), the kind of each number as written, and where each value ends.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"

namespace launcher_core::json {

enum class Type : std::uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

struct Position {
  std::uint32_t line = 1;
  std::uint32_t column = 0;
};

struct Value {
  Type type = Type::Null;
  bool boolean = false;
  std::int64_t integer = 0;    // Type::Integer (negative numbers)
  std::uint64_t unsigned_ = 0; // Type::Unsigned
  double floating = 0;         // Type::Float
  std::string text;            // Type::String; for Type::Float the number as written
  std::vector<Value> items;    // Type::Array
  std::vector<std::pair<std::string, Value>> members;  // Type::Object, in document order
  std::vector<Position> key_positions;                 // Type::Object, one per member
  Position end;                // just after the value

  bool is_null() const { return type == Type::Null; }
  bool is_object() const { return type == Type::Object; }
  bool is_array() const { return type == Type::Array; }
  bool is_string() const { return type == Type::String; }
  bool is_number() const { return type == Type::Integer || type == Type::Unsigned || type == Type::Float; }

  // The last member with this key, or null.
  const Value* find(std::string_view key) const;
  // The plain nlohmann form (a repeated key keeps the later value).
  nlohmann::json to_json() const;
  nlohmann::ordered_json to_ordered_json() const;
};

struct ParseOptions {
  // A leading UTF-8 byte-order mark is an error instead of being skipped.
  bool reject_bom = false;
};

// Parses one JSON value; surrounding white space is allowed, nothing else.
// Failures are Data errors naming the line and column.
Result<Value> parse(std::string_view text, ParseOptions options = {});

// The members of one map handed over one by one as each is complete, instead
// of kept in the tree, so that a map of thousands of entries is read in the
// memory of one entry. `map_key` names a member of the root object: when its
// value is an object, every member of it goes to `take` in document order and
// the tree keeps that object empty; any other value stays in the tree. A
// parse error found later still fails the whole parse.
struct StreamedMap {
  std::string_view map_key;
  std::function<void(std::string&& key, Value&& value)> take;
};
Result<Value> parse(std::string_view text, const StreamedMap& streamed, ParseOptions options = {});

// "{message} at line {l} column {c}" as a Data error.
LauncherError error_at(std::string_view message, Position at);

// Describes a value the way type errors name it: `string "x"`, `integer `5``, `map`.
std::string describe(const Value& value);

}  // namespace launcher_core::json
