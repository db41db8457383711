/*
 * Checks the JSON parser and the typed readers built on it. Parsing yields a tree whose values
 * remember where they end, and ObjectReader, read_map and the scalar readers use those places in
 * their error messages. A StreamedMap lets the caller receive the members of one map under the
 * root during parsing instead of finding them in the tree. Message texts and columns are compared
 * exactly, so a change of wording breaks these tests.
 */
#include <gtest/gtest.h>

#include "core/json/read.h"

using namespace launcher_core;
using namespace launcher_core::json;

TEST(JsonParse, SyntaxErrorsNameLineAndColumn) {
  auto r = parse("{\n  \"a\": tru\n}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::Data);
  EXPECT_EQ(r.error().message(),
            "syntax error while parsing value - invalid literal; last read: '\"a\": tru<U+000A>' at line 2 "
            "column 10");

  auto trailing = parse("{} x");
  ASSERT_FALSE(trailing);
  EXPECT_NE(trailing.error().message().find("line 1"), std::string::npos);
  EXPECT_TRUE(parse("  \n{}\n  "));
}

TEST(JsonParse, ANulAnywhereIsAnError) {
  using namespace std::string_literals;
  const struct {
    // A std::string with the s suffix keeps the embedded NUL; a plain C string would end there and
    // hide the case.
    std::string text;
    const char* message;
  } cases[] = {
      {"{\"a\": 1}\0{\"b\": 2}"s, "trailing characters at line 1 column 9"},
      {"{\"a\": 1}\n\0"s, "trailing characters at line 2 column 1"},
      {"{\"a\": 1\0}"s, nullptr},
      {"\0{}"s, nullptr},
      {"[\"a\0b\"]"s, nullptr},
  };
  for (const auto& c : cases) {
    auto r = parse(c.text);
    ASSERT_FALSE(r) << c.text.size();
    EXPECT_EQ(r.error().kind(), ErrorKind::Data);
    // A null message means that only the failure and its kind are checked. Where a text is given,
    // the place is that of the NUL: {"a": 1} fills columns 1 to 8, so it stands at column 9.
    if (c.message != nullptr) {
      EXPECT_EQ(r.error().message(), c.message);
    }
  }
}

TEST(JsonParse, ByteOrderMarkIsRefusedOnlyWhenAsked) {
  EXPECT_TRUE(parse("\xEF\xBB\xBF{}"));
  // The same bytes pass by default, so a caller that must refuse the mark has to set reject_bom.
  EXPECT_FALSE(parse("\xEF\xBB\xBF{}", ParseOptions{.reject_bom = true}));
}

TEST(JsonParse, DeepNestingIsRefusedNotACrash) {
  // A hundred thousand open brackets would exhaust the stack of an unbounded recursive parser;
  // here depth has to end in an ordinary error.
  const std::string deep(100000, '[');
  auto r = parse(deep);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("recursion limit exceeded"), std::string::npos);
}

TEST(JsonParse, AStreamedMapHandsOverEachMemberWhereItEnds) {
  const std::string text =
      "{\"a\": 1, \"m\": {\"x\": {\"k\": [1, {\"m\": 2}]},\n \"y\": \"s\", \"x\": 3},"
      " \"b\": {\"m\": {\"z\": 1}}, \"c\": [{\"m\": {}}]}";
  std::vector<std::pair<std::string, Value>> taken;
  // Receives the members of the root's m one at a time, while the rest of the document is still
  // being read.
  const StreamedMap streamed{"m", [&](std::string&& key, Value&& value) { taken.emplace_back(key, value); }};
  auto doc = parse(text, streamed);
  ASSERT_TRUE(doc) << doc.error().message();
  auto whole = parse(text);
  ASSERT_TRUE(whole);

  // The members as the whole tree holds them, in document order and with
  // their own ends, so that their errors name the same places.
  const Value* map = whole->find("m");
  ASSERT_NE(map, nullptr);
  // Three members are expected, x, y and x again: neither the stream nor the whole tree merges
  // duplicate keys.
  ASSERT_EQ(taken.size(), map->members.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i].first, map->members[i].first);
    EXPECT_EQ(taken[i].second.to_json(), map->members[i].second.to_json()) << i;
    EXPECT_EQ(taken[i].second.end.line, map->members[i].second.end.line) << i;
    EXPECT_EQ(taken[i].second.end.column, map->members[i].second.end.column) << i;
  }
  // The tree keeps the map empty; the same key deeper down is not streamed.
  EXPECT_EQ(doc->to_json(),
            nlohmann::json::parse(R"({"a": 1, "m": {}, "b": {"m": {"z": 1}}, "c": [{"m": {}}]})"));
  // The emptied map still ends at its own closing brace, so an error about the map as a whole
  // names the same column either way.
  EXPECT_EQ(doc->find("m")->end.column, map->end.column);
}

TEST(JsonParse, OnlyAnObjectUnderTheRootKeyIsStreamed) {
  // A list under the key, or the key inside a list's object, streams nothing. A repeated m streams
  // both objects, 1 + 2 = 3 members. In the last row two members are handed over before the syntax
  // error, so a caller must be ready to discard what it took when the parse fails.
  const struct {
    const char* text;
    std::size_t taken;
    bool parses;
  } cases[] = {
      {R"({"m": [1, 2], "n": {"x": 1}})", 0, true},
      {R"([{"m": {"x": 1}}])", 0, true},
      {R"({"m": {"x": 1}, "m": {"y": 2, "z": 3}})", 3, true},
      {R"({"m": {"x": 1, "y": 2}, oops})", 2, false},
  };
  for (const auto& c : cases) {
    std::size_t taken = 0;
    const auto doc = parse(c.text, StreamedMap{"m", [&](std::string&&, Value&&) { ++taken; }});
    EXPECT_EQ(bool(doc), c.parses) << c.text;
    EXPECT_EQ(taken, c.taken) << c.text;
    // With nothing streamed, the tree must hold the complete document.
    if (doc && c.taken == 0) {
      EXPECT_EQ(doc->to_json(), nlohmann::json::parse(c.text)) << c.text;
    }
  }
}

TEST(JsonRead, FieldErrorsUseTheRecordMessages) {
  // A duplicate is reported at the end of the second key, column 12, and a missing field at the
  // object's closing brace, column 77. A wrong value is reported at its last character, so 3000.5
  // in columns 31 to 36 gives 36. The value of big is 2^32, one more than a u32 holds.
  auto doc = parse(R"({"n": 1, "n": 2, "s": 5, "f": 3000.5, "neg": -1, "big": 4294967296, "q": "2"})");
  ASSERT_TRUE(doc);
  auto r = ObjectReader::open(*doc, "struct T");
  ASSERT_TRUE(r);
  struct Case {
    Result<std::uint32_t> value;
    const char* message;
  };
  const Case cases[] = {
      {r->required<std::uint32_t>("n", read_u32), "duplicate field `n` at line 1 column 12"},
      {r->required<std::uint32_t>("missing", read_u32), "missing field `missing` at line 1 column 77"},
      {r->required<std::uint32_t>("f", read_u32),
       "invalid type: floating point `3000.5`, expected u32 at line 1 column 36"},
      {r->required<std::uint32_t>("neg", read_u32),
       "invalid value: integer `-1`, expected u32 at line 1 column 47"},
      {r->required<std::uint32_t>("big", read_u32),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 66"},
      {r->required<std::uint32_t>("q", read_u32),
       "invalid type: string \"2\", expected u32 at line 1 column 76"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.value);
    EXPECT_EQ(c.value.error().message(), c.message);
  }
  auto s = r->required<std::string>("s", read_string);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "invalid type: integer `5`, expected a string at line 1 column 23");
  auto not_object = ObjectReader::open(*parse("[1]"), "struct T");
  ASSERT_FALSE(not_object);
  EXPECT_EQ(not_object.error().message(), "invalid type: sequence, expected struct T at line 1 column 3");
}

TEST(JsonRead, MapsKeepTheLaterValueAndOptionalsTakeNull) {
  auto doc = parse(R"({"m": {"a": 1, "b": 2, "a": 3}, "o": null})");
  ASSERT_TRUE(doc);
  auto r = ObjectReader::open(*doc, "struct T");
  auto map = read_map<std::uint64_t>(*doc->find("m"), read_u64);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->size(), 2u);
  // Key a keeps its first position but takes the later value 3, so three members give two entries.
  // Struct fields differ: there a repeated key is an error.
  EXPECT_EQ((*map)[0], (std::pair<std::string, std::uint64_t>{"a", 3}));
  EXPECT_EQ((*map)[1], (std::pair<std::string, std::uint64_t>{"b", 2}));
  auto o = r->optional<std::string>("o", read_string);
  ASSERT_TRUE(o);
  // An explicit null and an absent key both succeed with no value.
  EXPECT_FALSE(o->has_value());
  auto absent = r->optional<std::string>("absent", read_string);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
}
