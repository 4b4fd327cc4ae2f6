/*
 * Checks that JSON text beyond a nesting or size limit is refused with an empty result, and that
 * HTTP reply bodies go through the same guard. Accepted text keeps its member order and number
 * kinds.
 */
#include "core/utils/json_limits.h"

#include <gtest/gtest.h>

#include <string>

#include "core/http/http_types.h"
#include "core/utils/clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;

// Repeats open, then inner, then close, so nested(2) is [[]] and nested(2, "{\"a\":", "1", "}") is
// {"a":{"a":1}}.
std::string nested(std::size_t levels, const std::string& open = "[", const std::string& inner = "",
                   const std::string& close = "]") {
  std::string out;
  for (std::size_t i = 0; i < levels; ++i) out += open;
  out += inner;
  for (std::size_t i = 0; i < levels; ++i) out += close;
  return out;
}

TEST(JsonLimits, DepthIsCheckedBeforeParsing) {
  const JsonLimits limits;  // 64 levels
  // The limit is inclusive: 64 levels pass and 65 fail. An enclosing object counts too, so
  // nested(70) under a key is 71 deep. Brackets within strings are not levels, and leading closing
  // brackets must not push the count below zero, where they would offset later opening ones.
  const struct {
    const char* name;
    std::string text;
    bool accepted;
  } cases[] = {
      {"64 arrays", nested(64), true},
      {"65 arrays", nested(65), false},
      {"64 objects", nested(64, R"({"a":)", "1", "}"), true},
      {"65 objects", nested(65, R"({"a":)", "1", "}"), false},
      {"mixed, deep in the second key", R"({"a":1,"b":)" + nested(70) + "}", false},
      {"deep value followed by another key", R"({"a":)" + nested(60000) + R"(,"b":2})", false},
      {"brackets inside a string do not count", R"({"a":")" + std::string(1000, '[') + R"("})", true},
      {"escaped quote keeps the string open", R"({"a":"\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})",
       true},
      {"closing brackets first do not make room", std::string(100, ']') + nested(65), false},
      {"not JSON", "{\"a\":", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseJsonLimited(c.text, limits).has_value(), c.accepted) << c.name;
  }
}

TEST(JsonLimits, SizeLimitAndKindsArePreserved) {
  JsonLimits small;
  // The text below is 18 bytes long, so it fails on size although its nesting is shallow.
  small.maxBytes = 10;
  EXPECT_FALSE(parseJsonLimited(std::string(R"({"a":"0123456789"})"), small));
  const auto parsed = parseJsonLimited(std::string(R"({"b":5,"a":5.0})"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->begin().key(), "b");  // member order kept
  EXPECT_TRUE((*parsed)["b"].is_number_integer());
  EXPECT_TRUE((*parsed)["a"].is_number_float());
}

TEST(JsonLimits, ReplyBodiesAreReadWithTheLimits) {
  http::Response response;
  // The result member is fine by itself, but one overly deep sibling makes the whole body
  // unreadable.
  response.body = QByteArray::fromStdString(R"({"meta":)" + nested(60000) + R"(,"result":{}})");
  EXPECT_FALSE(response.json());
  response.body = R"({"meta":{"StatusCode":200}})";
  EXPECT_TRUE(response.json());
}

}  // namespace
}  // namespace oklavo
