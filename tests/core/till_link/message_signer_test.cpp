// Canonical text, the constant-time comparison and the random values of the
// link signer (the derivations' values: link_known_answers_test.cpp).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "core/till_link/message_signer.h"

namespace oklavo {
namespace {

std::string canonicalTextOf(const char* text) { return MessageSigner::canonicalJson(Json::parse(text)); }

TEST(MessageSigner, CanonicalTextSortsEveryDepthByCodeUnits) {
  EXPECT_EQ(canonicalTextOf(R"({"b":1,"a":{"d":[{"z":1,"y":2}],"c":3}})"), R"({"a":{"c":3,"d":[{"y":2,"z":1}]},"b":1})");
  EXPECT_EQ(canonicalTextOf(R"({"a":1,"B":2})"), R"({"B":2,"a":1})");
  // A key outside the Basic Multilingual Plane sorts by its surrogates,
  // before U+E000 (UTF-8 byte order would put it last).
  EXPECT_EQ(canonicalTextOf(R"({"\ue000":1,"\ud83d\ude00":2})"), "{\"\xF0\x9F\x98\x80\":2,\"\xEE\x80\x80\":1}");
}

// Keys of two members, given as raw UTF-8 bytes (some not valid UTF-8, as a
// document made in memory may hold), and the one that must be written first.
TEST(MessageSigner, CanonicalKeyOrderIsTheOrderOfTheirCodeUnits) {
  const struct {
    const char* first;
    const char* second;
  } cases[] = {
      {"a", "ab"},                          // a prefix first
      {"z", "\xC3\xA9"},                    // ASCII before é (U+00E9)
      {"a\x7F", "a\xC3\xA9"},               // the same start, then by unit
      {"\xC3\xA9", "\xC4\x9F"},             // é before ğ
      {"\xFF", "\xC4\x9F"},                 // a stray byte stands for itself (0xFF) and sorts before ğ
      {"\xC3", "\xC3\xA9x"},                // a cut sequence: its byte (0xC3) before é
      {"\xED\xA0\x80", "\xEE\x80\x80"},     // a lone surrogate's bytes (D800) before U+E000
      {"\xF0\x9F\x98\x80", "\xEF\xBF\xBF"}, // a surrogate pair before U+FFFF
      {"\xE2\x82\xBA", "\xF0\x9F\x98\x80"}, // ₺ (U+20BA) before the pair
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81"},
  };
  for (const auto& c : cases) {
    for (const bool reversed : {false, true}) {
      Json object = Json::object();
      object[reversed ? c.second : c.first] = 1;
      object[reversed ? c.first : c.second] = 2;
      const std::string expected = std::string("{\"") + c.first + "\":" + (reversed ? "2" : "1") + ",\"" + c.second +
                                   "\":" + (reversed ? "1" : "2") + "}";
      EXPECT_EQ(MessageSigner::canonicalJson(object), expected) << c.first << " / " << c.second << " " << reversed;
    }
  }
}

TEST(MessageSigner, CanonicalNumbersKeepTheirKind) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : std::initializer_list<Case>{{"5", "5"},
                                                    {"5.0", "5.0"},
                                                    {"100.0", "100.0"},
                                                    {"1e2", "100.0"},
                                                    {"-0.0", "-0.0"},
                                                    {"0.1", "0.1"},
                                                    {"1e21", "1e+21"},
                                                    {"1e20", "100000000000000000000.0"},
                                                    {"1e-6", "0.000001"},
                                                    {"1e-7", "1e-7"},
                                                    {"-1.25e-9", "-1.25e-9"},
                                                    {"1.7976931348623157e308", "1.7976931348623157e+308"},
                                                    {"5e-324", "5e-324"},
                                                    {"-9223372036854775808", "-9223372036854775808"},
                                                    {"18446744073709551615", "18446744073709551615"}}) {
    EXPECT_EQ(MessageSigner::canonicalJson(Json::parse(c.in)), c.out) << c.in;
  }
}

TEST(MessageSigner, CanonicalStringsEscapeOnlyWhatTheyMust) {
  EXPECT_EQ(MessageSigner::canonicalJson(Json("q\"\\\b\t\n\f\r\x01\x1f\x7f/ğ")), "\"q\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f\x7f/ğ\"");
}

TEST(MessageSigner, ConstantTimeEqualsComparesLengthsToo) {
  EXPECT_TRUE(MessageSigner::constantTimeEquals("abc", "abc"));
  EXPECT_TRUE(MessageSigner::constantTimeEquals("", ""));
  EXPECT_FALSE(MessageSigner::constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(MessageSigner::constantTimeEquals("abc", "ab"));
  EXPECT_FALSE(MessageSigner::constantTimeEquals("", "a"));
}

TEST(MessageSigner, RandomValuesHaveTheirFormAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string nonce = MessageSigner::generateNonce();
    const std::string token = MessageSigner::generateToken();
    EXPECT_EQ(nonce.size(), 22u);
    EXPECT_EQ(token.size(), 43u);
    for (const std::string& t : {nonce, token}) {
      EXPECT_EQ(t.find_first_of("+/="), std::string::npos) << t;
      EXPECT_TRUE(seen.insert(t).second);
    }
  }
  const std::string room = MessageSigner::deriveRelayRoomId("d", "s");
  EXPECT_EQ(room.size(), 43u);
  EXPECT_EQ(room.find_first_of("+/="), std::string::npos);
}

}  // namespace
}  // namespace oklavo
