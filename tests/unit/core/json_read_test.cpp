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
    if (c.message != nullptr) {
      EXPECT_EQ(r.error().message(), c.message);
    }
  }
}

TEST(JsonParse, ByteOrderMarkIsRefusedOnlyWhenAsked) {
  EXPECT_TRUE(parse("\xEF\xBB\xBF{}"));
  EXPECT_FALSE(parse("\xEF\xBB\xBF{}", ParseOptions{.reject_bom = true}));
}

TEST(JsonParse, DeepNestingIsRefusedNotACrash) {
  const std::string deep(100000, '[');
  auto r = parse(deep);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("recursion limit exceeded"), std::string::npos);
}

TEST(JsonRead, FieldErrorsUseTheRecordMessages) {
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
  EXPECT_EQ((*map)[0], (std::pair<std::string, std::uint64_t>{"a", 3}));
  EXPECT_EQ((*map)[1], (std::pair<std::string, std::uint64_t>{"b", 2}));
  auto o = r->optional<std::string>("o", read_string);
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->has_value());
  auto absent = r->optional<std::string>("absent", read_string);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
}
