#include "core/json/json_value.h"

#include <fmt/format.h>

#include <iterator>

namespace launcher_core::json {
namespace {

// Deeper documents are refused so that building and freeing the tree cannot
// exhaust the stack.
constexpr std::size_t kMaxDepth = 128;

struct Cursor {
  Position position;
  // Where the parser was before its last character, and that character: the
  // number scanner reads one character past a number before it reports it.
  Position previous;
  char last = 0;
};

// A character iterator that keeps the line and column of what the parser has
// consumed, so that every value knows where it ends.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* p, Cursor* cursor) : p_(p), cursor_(cursor) {}
  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    cursor_->previous = cursor_->position;
    cursor_->last = *p_;
    if (*p_ == '\n') {
      ++cursor_->position.line;
      cursor_->position.column = 0;
    } else if ((static_cast<unsigned char>(*p_) & 0xC0) != 0x80) {
      ++cursor_->position.column;
    }
    ++p_;
    return *this;
  }
  CountingIterator operator++(int) {
    auto copy = *this;
    ++*this;
    return copy;
  }
  bool operator==(const CountingIterator& other) const { return p_ == other.p_; }

 private:
  const char* p_ = nullptr;
  Cursor* cursor_ = nullptr;
};

class TreeBuilder {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  TreeBuilder(Cursor* cursor, const StreamedMap* streamed) : cursor_(cursor), streamed_(streamed) {}

  bool null() { return add(Value{}); }
  bool boolean(bool v) {
    Value value;
    value.type = Type::Bool;
    value.boolean = v;
    return add(std::move(value));
  }
  bool number_integer(number_integer_t v) {
    Value value;
    value.end = number_end();
    if (v >= 0) {
      value.type = Type::Unsigned;
      value.unsigned_ = static_cast<std::uint64_t>(v);
    } else {
      value.type = Type::Integer;
      value.integer = v;
    }
    return add(std::move(value), true);
  }
  bool number_unsigned(number_unsigned_t v) {
    Value value;
    value.end = number_end();
    value.type = Type::Unsigned;
    value.unsigned_ = v;
    return add(std::move(value), true);
  }
  bool number_float(number_float_t v, const string_t& raw) {
    Value value;
    value.end = number_end();
    value.type = Type::Float;
    value.floating = v;
    value.text = raw;
    return add(std::move(value), true);
  }
  bool string(string_t& v) {
    Value value;
    value.type = Type::String;
    value.text = std::move(v);
    return add(std::move(value));
  }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Type::Object); }
  bool key(string_t& k) {
    Value& object = *stack_.back();
    object.members.emplace_back(std::move(k), Value{});
    object.key_positions.push_back(cursor_->position);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Type::Array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    std::string what = ex.what();
    // nlohmann writes "[json.exception.parse_error.101] parse error at line 1, column 2: <reason>".
    auto colon = what.find(": ");
    if (what.rfind("[json.exception.parse_error", 0) == 0 && colon != std::string::npos) {
      what = what.substr(colon + 2);
    }
    // The offending character was read last; a newline would put the report on the next line.
    error_ = error_at(what, cursor_->last == '\n' ? cursor_->previous : cursor_->position);
    return false;
  }

  Result<Value> finish() {
    if (error_) return std::unexpected(std::move(*error_));
    return std::move(root_);
  }

 private:
  Value* slot() {
    if (stack_.empty()) return &root_;
    Value& parent = *stack_.back();
    if (parent.type == Type::Array) {
      parent.items.emplace_back();
      return &parent.items.back();
    }
    return &parent.members.back().second;
  }
  Position number_end() const {
    const char c = cursor_->last;
    const bool part_of_number =
        (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    return part_of_number ? cursor_->position : cursor_->previous;
  }
  bool add(Value value, bool keep_end = false) {
    if (!keep_end) value.end = cursor_->position;
    *slot() = std::move(value);
    hand_over();
    return true;
  }
  bool open(Type type) {
    if (stack_.size() >= kMaxDepth) {
      error_ = error_at("recursion limit exceeded", cursor_->position);
      return false;
    }
    const bool streamed_map = type == Type::Object && opens_streamed_map();
    Value* value = slot();
    value->type = type;
    stack_.push_back(value);
    if (streamed_map) streaming_ = value;
    return true;
  }
  bool close() {
    stack_.back()->end = cursor_->position;
    if (stack_.back() == streaming_) streaming_ = nullptr;
    stack_.pop_back();
    hand_over();
    return true;
  }
  // The value about to open is the root object's member of the streamed key.
  bool opens_streamed_map() const {
    return streamed_ != nullptr && stack_.size() == 1 && stack_.back() == &root_ && root_.is_object() &&
           root_.members.back().first == streamed_->map_key;
  }
  // A member of the streamed map is complete: it leaves the tree.
  void hand_over() {
    if (streaming_ == nullptr || stack_.back() != streaming_) return;
    auto& [key, value] = streaming_->members.back();
    streamed_->take(std::move(key), std::move(value));
    streaming_->members.pop_back();
    streaming_->key_positions.pop_back();
  }

  Cursor* cursor_;
  const StreamedMap* streamed_;
  Value* streaming_ = nullptr;  // the streamed map while it is open
  Value root_;
  std::vector<Value*> stack_;
  std::optional<LauncherError> error_;
};

template <class Json>
Json convert(const Value& value) {
  switch (value.type) {
    case Type::Null:
      return nullptr;
    case Type::Bool:
      return value.boolean;
    case Type::Integer:
      return value.integer;
    case Type::Unsigned:
      return value.unsigned_;
    case Type::Float:
      return value.floating;
    case Type::String:
      return value.text;
    case Type::Array: {
      Json out = Json::array();
      for (const auto& item : value.items) out.push_back(convert<Json>(item));
      return out;
    }
    case Type::Object: {
      Json out = Json::object();
      for (const auto& [key, member] : value.members) out[key] = convert<Json>(member);
      return out;
    }
  }
  return nullptr;
}

// The line and column of the byte at `offset`, counted as the parser counts.
Position position_of(std::string_view text, std::size_t offset) {
  Position at;
  for (std::size_t i = 0; i <= offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++at.line;
      at.column = 0;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++at.column;
    }
  }
  return at;
}

Result<Value> parse_with(std::string_view text, const StreamedMap* streamed, ParseOptions options) {
  Cursor cursor;
  if (text.starts_with("\xEF\xBB\xBF")) {
    if (options.reject_bom) return std::unexpected(error_at("expected value", Position{1, 1}));
  }
  TreeBuilder builder(&cursor, streamed);
  CountingIterator first(text.data(), &cursor);
  CountingIterator last(text.data() + text.size(), &cursor);
  nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true, false);
  auto value = builder.finish();
  // The scanner takes a NUL for the end of the text, so whatever follows one
  // would pass unseen (and vanish on the next save). A NUL inside a string
  // fails on its own; one that ends a value is trailing content.
  if (const auto nul = text.find('\0'); value && nul != std::string_view::npos) {
    return std::unexpected(error_at("trailing characters", position_of(text, nul)));
  }
  return value;
}

}  // namespace

const Value* Value::find(std::string_view key) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

nlohmann::json Value::to_json() const {
  return convert<nlohmann::json>(*this);
}
nlohmann::ordered_json Value::to_ordered_json() const {
  return convert<nlohmann::ordered_json>(*this);
}

LauncherError error_at(std::string_view message, Position at) {
  return LauncherError(ErrorKind::Data, fmt::format("{} at line {} column {}", message, at.line, at.column));
}

Result<Value> parse(std::string_view text, ParseOptions options) {
  return parse_with(text, nullptr, options);
}

Result<Value> parse(std::string_view text, const StreamedMap& streamed, ParseOptions options) {
  return parse_with(text, &streamed, options);
}

std::string describe(const Value& value) {
  switch (value.type) {
    case Type::Null:
      return "null";
    case Type::Bool:
      return fmt::format("boolean `{}`", value.boolean ? "true" : "false");
    case Type::Integer:
      return fmt::format("integer `{}`", value.integer);
    case Type::Unsigned:
      return fmt::format("integer `{}`", value.unsigned_);
    case Type::Float:
      return fmt::format("floating point `{}`", value.text);
    case Type::String:
      return fmt::format(
          "string {}",
          nlohmann::json(value.text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    case Type::Array:
      return "sequence";
    case Type::Object:
      return "map";
  }
  return "value";
}

}  // namespace launcher_core::json
