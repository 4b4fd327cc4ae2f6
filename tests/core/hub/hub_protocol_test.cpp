/*
 * The hub's own record writers and reader are held to what the JSON library does with the same
 * input. hubRecord and hubInvocationRecord must give the library's compact dump plus the
 * separator, character for character. parseHubRecord must accept and refuse the same texts as the
 * library reading, and yield the same values and number kinds. It takes a record without its
 * separator, so written records are chopped by one before they are read back. The last test covers
 * the reader's shortcut for a frame that is exactly one record, and its interplay with feed.
 */
#include "core/hub/hub_protocol.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/utils/json_limits.h"

namespace oklavo::hub {
namespace {

// Equal values of equal kinds all the way down (the library's own == takes
// an unsigned 3 for a signed 3).
bool sameDocument(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    auto x = a.begin();
    auto y = b.begin();
    for (; x != a.end(); ++x, ++y) {
      // Objects are walked in step, so the same keys in another order count as a difference. The
      // sizes were compared first, which keeps y from running past its end.
      if (x.key() != y.key() || !sameDocument(x.value(), y.value())) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sameDocument(a[i], b[i])) return false;
    }
    return true;
  }
  // Only scalars get here, already of one kind. For floating-point numbers -0.0 equals 0.0, so a
  // lost sign goes unnoticed.
  return a == b;
}

std::optional<Json> libraryReading(const std::string& text, std::size_t maxDepth) {
  // The byte limit lies one above the text's own size, so it can never be the cause of a refusal.
  return parseJsonLimited<Json>(text, JsonLimits{.maxDepth = maxDepth, .maxBytes = text.size() + 1});
}

TEST(HubProtocolTest, RecordTextIsTheLibrarysCompactDump) {
  // The smallest 64-bit integer is written as a subtraction because its digits without the sign do
  // not fit a long long.
  const std::vector<Json> messages = {
      Json{{"type", 1}, {"invocationId", "7"}, {"target", "SendDeviceMessage"},
           {"arguments", Json::array({Json{{"payload", {{"message", std::string(5000, 'x')}}}, {"n", -42}}})}},
      Json{{"quote", "a \"b\" \\ c"}, {"control", std::string("tab\there\nnew\x01")}, {"del", "\x7f"}},
      Json{{"turkish", "Şifre ile giriş – ₺12,50"}, {"bad utf-8", std::string("ok\xff\xfe end")}},
      Json{{"numbers", {0, -0, 18446744073709551615ull, -9223372036854775807ll - 1, 1.5, -0.25, 1e300, 3.0}}},
      Json{{"empty object", Json::object()}, {"empty array", Json::array()}, {"t", true}, {"f", false}, {"n", nullptr}},
      Json{{"deep", {{"a", {{"b", {{"c", Json::array({Json::array({1, "x"})})}}}}}}}},
      Json("a text alone"),
      Json::array(),
  };
  for (const Json& message : messages) {
    // The replace handler matters: by default dump throws on invalid UTF-8, such as the \xff\xfe
    // above, while here each bad byte becomes a replacement character.
    const QString expected = QString::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace)) +
                             QChar(kRecordSeparator);
    EXPECT_EQ(hubRecord(message), expected) << message.dump();
  }
}

QString libraryRecord(const Json& message) {
  return QString::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace)) + QChar(kRecordSeparator);
}

TEST(HubProtocolTest, InvocationRecordIsTheRecordOfItsMessage) {
  const std::string large(100 * 1024, 'y');
  const std::vector<Json> argumentLists = {
      Json::array({Json{{"messageId", "m-1"}, {"payload", {{"message", std::string(4096, 'x')}}}}}),
      Json::array(),
      Json::array({"sep \x1e inside", "quote \" and \\", "Şifre ₺", std::string("bad \xff"), "", 0, -7, 2.5, nullptr}),
      Json::array({large}),
      // Not an array: sent as [].
      Json{{"a", 1}},
      Json(),
      Json(42),
  };
  // The last target holds half a surrogate pair, which UTF-8 cannot express; the writer must
  // substitute the same thing as toStdString does for the expected message.
  const std::vector<QString> targets = {QStringLiteral("SendDeviceMessage"), QStringLiteral("Gönder \"x\""), QString(),
                                        QString(QChar(0xD800)) + QStringLiteral("lone")};
  // No id and an empty id differ: the first leaves the key out, the second writes it with an empty
  // text.
  const std::vector<std::optional<std::string>> ids = {std::nullopt, "1", "18446744073709551615", ""};
  for (const auto& id : ids) {
    for (const QString& target : targets) {
      for (const Json& arguments : argumentLists) {
        Json message = Json::object();
        // The keys are set in the order in which the record must carry them, since the comparison
        // is of text.
        message["type"] = 1;
        if (id) message["invocationId"] = *id;
        message["target"] = target.toStdString();
        message["arguments"] = arguments.is_array() ? arguments : Json::array();
        // The view points into ids, which outlives the call.
        const std::optional<std::string_view> idView = id ? std::optional<std::string_view>(*id) : std::nullopt;
        const QString record = hubInvocationRecord(idView, target, arguments);
        ASSERT_EQ(record, libraryRecord(message)) << message.dump().substr(0, 200);
        // The record is whole: the separator only at its end.
        EXPECT_EQ(record.indexOf(QChar(kRecordSeparator)), record.size() - 1);
      }
    }
  }
}

// Texts of every length around the widths the plain-text scan takes at a
// time, with one byte that is not plain at every position: written and read
// as the library writes and reads them.
TEST(HubProtocolTest, TextsAroundTheScanWidthsAreTheLibrarys) {
  // The zero byte is built with a count because the literal "\0" would give an empty string.
  const std::vector<std::string> stops = {"\"", "\\", std::string(1, '\x1e'), std::string(1, '\0'), "\x1f", "\x7f",
                                          "\xc3\xa7", "\xff", "\n",
                                          // Read as UTF-16: units whose low byte is a quote or a
                                          // backslash, and a surrogate pair.
                                          "\xc4\xa2", "\xc5\x9c", "\xf0\x9f\x98\x80"};
  // Lengths up to 34 put the stop on both sides of 8, 16 and 32 characters; at equal to length
  // puts it last.
  for (std::size_t length = 0; length <= 34; ++length) {
    for (const std::string& stop : stops) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string text(length, 'a');
        text.insert(at, stop);
        // The key grows by 0 to 8 letters with the length, so the value also starts at shifting
        // offsets: length 10 gives the key "kz".
        const Json message = Json{{"k" + std::string(length % 9, 'z'), text}};
        const QString record = hubRecord(message);
        ASSERT_EQ(record, libraryRecord(message)) << "length " << length << " at " << at;
        const std::optional<Json> read = parseHubRecord(QStringView(record).chopped(1));
        // The library reads UTF-8 bytes while parseHubRecord reads the UTF-16 text, so both
        // encodings have to lead to the same document.
        const std::optional<Json> library = libraryReading(QStringView(record).chopped(1).toUtf8().toStdString(), 64);
        ASSERT_EQ(read.has_value(), library.has_value()) << "length " << length << " at " << at;
        if (read) {
          EXPECT_TRUE(sameDocument(*read, *library)) << "length " << length << " at " << at;
        }
      }
    }
    // All plain.
    const Json plain = Json{{"k", std::string(length, 'q')}};
    ASSERT_EQ(hubRecord(plain), libraryRecord(plain));
    const std::optional<Json> read = parseHubRecord(QStringView(hubRecord(plain)).chopped(1));
    ASSERT_TRUE(read);
    EXPECT_TRUE(sameDocument(*read, plain));
  }
}

TEST(HubProtocolTest, RecordReadingIsTheLibrarysReading) {
  const std::string deep65 = std::string(65, '[') + std::string(65, ']');
  const std::string deep64 = std::string(64, '[') + std::string(64, ']');
  // Number kinds count here: 12345678901234567890 still fits an unsigned 64-bit integer, but its
  // negative fits no integer and the library reads it as a double. The last text has ten brackets
  // inside a string, where they are no nesting.
  const std::vector<std::string> texts = {
      R"({"type":3,"invocationId":"12","result":{"message":")" + std::string(4096, 'x') + R"("}})",
      R"({"type":1,"target":"ReceiveDeviceMessage","arguments":[{"a":[1,-2,0,-0,true,false,null,"",{}],"b":[]}]})",
      " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } } \n",
      R"({"a":1,"b":2,"a":3})",                    // a repeated key
      R"({"text":"caf\u00e9 \"quoted\" \\ \/"})",  // escapes
      "{\"text\":\"Şifre ₺\"}",                    // UTF-8
      "{\"bad\":\"\xff\"}",                        // invalid UTF-8
      "{\"ctl\":\"a\x01\"}",                       // a raw control byte
      "\xEF\xBB\xBF{\"bom\":1}",                   // a byte-order mark
      R"({"n":[1.5,-0.0,1e3,2E-2,12345678901234567890,-12345678901234567890,123456789012345678,999999999999999999]})",
      R"({"lead":01})", R"({"minus":-})", R"({"open":[1,2)", R"({"a":1}x)", R"({"a":1,})", R"([1,,2])", R"({'a':1})",
      R"({"a":tru})", R"({"a":nul})", "", "   ", "{\"a\":\"unterminated}", R"(["a" "b"])", R"({"a" 1})",
      deep64, deep65, "{\"x\":\"" + std::string(10, '[') + "\"}",
  };
  // The small depth makes ordinary records hit the limit too: the arguments of the second text
  // nest five deep.
  for (const std::size_t maxDepth : {std::size_t(64), std::size_t(3)}) {
    for (const std::string& text : texts) {
      // Both readers get the text after its trip through QString, so a bad byte is already
      // replaced for both.
      const std::optional<Json> ours = parseHubRecord(QString::fromUtf8(text.data(), qsizetype(text.size())), maxDepth);
      const std::optional<Json> library = libraryReading(
          QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8().toStdString(), maxDepth);
      ASSERT_EQ(ours.has_value(), library.has_value()) << text.substr(0, 120) << " depth " << maxDepth;
      if (ours) {
        EXPECT_TRUE(sameDocument(*ours, *library)) << text.substr(0, 120) << ": " << ours->dump();
      }
    }
  }
}

TEST(HubProtocolTest, WholeRecordOfAFrameIsTakenAsAView) {
  const QString sep = QString(QChar(kRecordSeparator));
  HubRecordReader reader(50);
  // The result is a view into the frame, so the frame must outlive it; here the temporary lives to
  // the end of the statement.
  EXPECT_EQ(reader.wholeRecord(QStringLiteral("{\"a\":1}") + sep), QStringView(u"{\"a\":1}"));
  // Two records, an unfinished one, an empty frame, one above the limit:
  // those go through the reader.
  EXPECT_FALSE(reader.wholeRecord(QStringLiteral("{}") + sep + QStringLiteral("{}") + sep));
  EXPECT_FALSE(reader.wholeRecord(QStringLiteral("{\"a\"")));
  EXPECT_FALSE(reader.wholeRecord(QString()));
  // The limit of 50 counts the record without its separator: 51 characters are refused and 50
  // pass.
  EXPECT_FALSE(reader.wholeRecord(QString(51, 'x') + sep));
  EXPECT_TRUE(reader.wholeRecord(QString(50, 'x') + sep));
  // While part of a record is held back, a whole frame is its end.
  reader.feed(QStringLiteral("{\"a\""));
  EXPECT_FALSE(reader.wholeRecord(QStringLiteral(":1}") + sep));
  // The refused shortcut consumed nothing, so feeding the same frame still completes the held
  // half.
  EXPECT_EQ(reader.feed(QStringLiteral(":1}") + sep).records, std::vector<QString>{QStringLiteral("{\"a\":1}")});
  EXPECT_TRUE(reader.wholeRecord(QStringLiteral("{}") + sep));
}

}  // namespace
}  // namespace oklavo::hub
