/*
 * Checks how one frame becomes a ScaleReading under the regex, delimiter and substring parsers,
 * and the pieces they rest on: ECMAScript pattern translation and number, unit and status helpers.
 * Most cases run through check, which wraps bytes in a frame, parses them and compares raw text,
 * weight, unit, stability and error. A reading can carry an error and still keep the values that
 * were read, so the expected rows state both. Configurations are changed step by step within a
 * test, and a new parser is built after each change.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include "core/scale/scale_parser.h"
#include "core/utils/ecma_script_regex.h"

namespace oklavo {
namespace {

// The time is fixed, so readings made through this helper differ only by their bytes and the
// parser used.
ScaleFrame frame(const QByteArray& bytes) {
  return ScaleFrame{bytes, "\r\n", QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::LocalTime)};
}

// An empty member is an expectation too: the reading must leave that value unset, not merely be
// allowed to.
struct Expect {
  std::optional<double> weight;
  std::optional<QString> unit;
  std::optional<bool> stable;
  std::optional<ScaleReadingError> error;
};

void check(const ScaleParser& parser, const QByteArray& bytes, const Expect& e) {
  const ScaleReading r = parser.parse(frame(bytes));
  SCOPED_TRACE(bytes.toStdString());
  // The raw text maps each byte to one Latin-1 character, so bytes above 0x7F survive in it.
  EXPECT_EQ(r.raw, QString::fromLatin1(bytes));
  EXPECT_EQ(r.error, e.error);
  EXPECT_EQ(r.stable, e.stable);
  EXPECT_EQ(r.unit, e.unit);
  // ASSERT leaves check here on a mismatch, so the dereference below never meets an unset weight.
  // It does not stop the calling test.
  ASSERT_EQ(r.weight.has_value(), e.weight.has_value());
  if (e.weight) {
    EXPECT_NEAR(*r.weight, *e.weight, 1e-9);
  }
}

const QString kg = QStringLiteral("kg");

TEST(EcmaScriptRegexTest, FollowsEcmaScriptWherePcreDiffers) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    bool matches;
  };
  // Several patterns would mean something else in PCRE: there \h and \v are whitespace classes,
  // and $ also matches before a final line feed. In ECMAScript the class in [[:digit:]] ends at
  // the first ], so the pattern wants one of the characters [ : d i g t followed by a literal ].
  // That is why "d]" matches and "5" does not.
  const Case cases[] = {
      {u"^a\\sb$", u"a\u00A0b", true},     // \s takes the no-break space
      {u"^a\\sb$", u"a\uFEFFb", true},
      {u"^a\\Sb$", u"a\u00A0b", false},
      {u"^a[\\s]b$", u"a\u2003b", true},
      {u"b$", u"ab\n", false},             // $ is the end of input only
      {u"b$", u"ab", true},
      {u"a.b", u"a\rb", false},             // . never takes a line end
      {u"a.b", u"a\u2028b", false},
      {u"a.b", u"a-b", true},
      {u"a[^]b", u"a\nb", true},            // [^] is any character
      {u"a[]b", u"ab", false},              // [] is none
      {u"\\u0041\\x42", u"AB", true},
      {u"^\\h$", u"h", true},               // unknown letter escapes are the letter
      {u"^\\h$", u" ", false},
      {u"a\\vb", u"a\nb", false},           // \v is VT only
      {u"a\\vb", u"a\u000Bb", true},
      {u"^[[:digit:]]$", u"5", false},      // no POSIX classes in a class
      {u"^[[:digit:]]$", u"d]", true},
      {u"(?<w>\\d+)\\s*(?<u>kg)", u"x 12 kg", true},
  };
  for (const auto& c : cases) {
    const QString pattern = QString::fromUtf16(c.pattern);
    const auto regex = EcmaScriptRegex::compile(pattern);
    ASSERT_TRUE(regex) << pattern.toStdString() << " -> " << EcmaScriptRegex::translate(pattern).toStdString();
    EXPECT_EQ(regex->match(QString::fromUtf16(c.text)).hasMatch(), c.matches) << pattern.toStdString();
  }
  const auto named = EcmaScriptRegex::compile(QStringLiteral("(?<w>\\d+)\\s*(?<u>kg)?"));
  const auto m = named->match(QStringLiteral("x 12"));
  EXPECT_EQ(m.captured(QStringLiteral("w")), "12");
  // An optional group that took no part in the match is told apart from one the pattern does not
  // declare: hasCaptured is false here, yet hasGroup below is true.
  EXPECT_FALSE(m.hasCaptured(QStringLiteral("u")));
  EXPECT_TRUE(named->hasGroup(QStringLiteral("u")));
  EXPECT_FALSE(named->hasGroup(QStringLiteral("weight")));
  EXPECT_FALSE(EcmaScriptRegex::compile(QStringLiteral("(")));
}

TEST(RegexScaleParserTest, DefaultConfigurationOnRealFrames) {
  RegexScaleParser parser{ScaleParserConfig{}};
  check(parser, "ST,GS,+  1.250kg", {1.25, kg, true, {}});
  check(parser, "US,GS,+  1.250kg", {1.25, kg, false, {}});
  // Blanks between sign and digits are skipped, and the negative weight is still reported next to
  // its error.
  check(parser, "ST,NT,-  0.125kg", {-0.125, kg, true, ScaleReadingError::belowZero});
  // Without a unit in the frame the configured default applies, here kg.
  check(parser, "ST,GS,+  1.250", {1.25, kg, true, {}});
  // The weight stays in the unit sent: 250 with g, not 0.25 kg.
  check(parser, "ST,GS,+ 250g  \r", {250, QStringLiteral("g"), true, {}});
  // 0xA0 is the no-break space in Latin-1. The literal is split so that the digit 1 is not read as
  // part of the escape.
  check(parser, "ST,GS,+\xA0" "1.250kg", {1.25, kg, true, {}});
  check(parser, "OL,GS,+  9.999kg", {9.999, kg, false, {}});
  check(parser, "st,GS,1.250kg", {{}, {}, {}, ScaleReadingError::noMatch});
  check(parser, "OL,GS,  ----kg", {{}, {}, {}, ScaleReadingError::noMatch});
  // A lone comma under a dot setting could mean 1.25 or 1250, so no weight is given. The status
  // was already read and is kept.
  check(parser, "ST,GS,  1,250kg", {{}, {}, true, ScaleReadingError::decimalSeparatorMismatch});
  check(parser, "   \t ", {{}, {}, {}, ScaleReadingError::emptyFrame});
  check(parser, "", {{}, {}, {}, ScaleReadingError::emptyFrame});
}

TEST(RegexScaleParserTest, PatternProblems) {
  ScaleParserConfig config;
  config.regexPattern = QStringLiteral("(ST");
  check(RegexScaleParser(config), "ST,GS,+  1.250kg", {{}, {}, {}, ScaleReadingError::invalidPattern});
  // A broken pattern is reported ahead of an empty frame, so the configuration error shows
  // whatever the scale sends.
  check(RegexScaleParser(config), "   ", {{}, {}, {}, ScaleReadingError::invalidPattern});
  EXPECT_FALSE(RegexScaleParser::isValidPattern(config.regexPattern));
  // An empty pattern would compile as a regular expression, but it counts as invalid here.
  EXPECT_FALSE(RegexScaleParser::isValidPattern(QString()));
  EXPECT_TRUE(RegexScaleParser::isValidPattern(ScaleParserConfig::kDefaultPattern));

  // This pattern matches the frame but declares no weight group, which is a different error from
  // noMatch.
  config.regexPattern = QStringLiteral("^(?<status>[A-Z]{2}),");
  check(RegexScaleParser(config), "ST,GS,+  1.250kg", {{}, {}, {}, ScaleReadingError::missingGroup});
  // An empty group name gives the same error even though the default pattern has a weight group.
  config.weightGroup = QString();
  config.regexPattern = ScaleParserConfig::kDefaultPattern;
  check(RegexScaleParser(config), "ST,GS,+  1.250kg", {{}, {}, {}, ScaleReadingError::missingGroup});
}

TEST(ScaleParseSupportTest, NumbersAndSeparators) {
  using namespace ScaleParseSupport;
  // The separator that is not the decimal one is taken as grouping and removed: 1.234,5 becomes
  // 1234.5 under comma.
  EXPECT_EQ(parseNumber("1.234,5", ScaleDecimalSeparator::comma), 1234.5);
  // With no decimal separator present, the foreign one is ambiguous; this test is what tells 1.5
  // under comma from a grouped number.
  EXPECT_TRUE(hasForeignSeparatorOnly("1.5", ScaleDecimalSeparator::comma));
  EXPECT_EQ(parseNumber("1,234.5", ScaleDecimalSeparator::dot), 1234.5);
  EXPECT_EQ(parseNumber(" - 2.5e1 ", ScaleDecimalSeparator::dot), -25.0);
  // Repeated decimal points, infinities, NaN, hex and values beyond the range of double are
  // refused rather than passed on as numbers.
  for (const char* bad : {"", "  ", "abc", "1.2.3", "inf", "nan", "1e999", "0x10"}) {
    EXPECT_FALSE(parseNumber(bad, ScaleDecimalSeparator::dot)) << bad;
  }
  EXPECT_EQ(stableFrom(QStringLiteral(" st "), QStringLiteral("ST")), true);
  // No status means stability is unknown, which differs from unstable.
  EXPECT_EQ(stableFrom(std::nullopt, QStringLiteral("ST")), std::nullopt);
  EXPECT_EQ(trailingUnitAfterNumber(QStringLiteral("+001.250kg ")), QStringLiteral("kg"));
  EXPECT_EQ(trailingUnitAfterNumber(QStringLiteral("+001.250")), std::nullopt);
  // The result is still text, with sign, blank and separator as sent; turning it into a number is
  // left to parseNumber.
  EXPECT_EQ(firstNumberIn(QStringLiteral("W: - 12,5 kg")), QStringLiteral("- 12,5"));

  ScaleParserConfig config;
  config.kind = ScaleParserKind::regex;
  config.regexPattern = QStringLiteral("(?<weight>\\d+)");
  // 1250 times 0.001 gives 1.25. The pattern has no status or unit group, so stability stays unset
  // and the unit is the default.
  config.multiplier = 0.001;
  check(RegexScaleParser(config), "1250", {1.25, kg, {}, {}});
  config.decimalSeparator = ScaleDecimalSeparator::comma;
  config.regexPattern = QStringLiteral("(?<weight>[\\d.,]+)");
  config.multiplier = 1;
  // Raised so that 1234.5 kg is not refused as over capacity.
  config.capacityKg = 3000;
  check(RegexScaleParser(config), "1.234,5", {1234.5, kg, {}, {}});
}

TEST(DelimiterScaleParserTest, FieldsByIndex) {
  ScaleParserConfig config;
  config.kind = ScaleParserKind::delimiter;
  auto parser = ScaleParserFactory::create(config);
  check(*parser, "ST,GS,+001.250kg", {1.25, kg, true, {}});
  // The unit comes from the end of the weight field itself. An unknown one is reported together
  // with the weight that was read.
  check(*parser, "US,GS,+001.250 lb", {1.25, QStringLiteral("lb"), false, ScaleReadingError::unknownUnit});
  check(*parser, "ST,GS,abc", {{}, {}, true, ScaleReadingError::invalidNumber});
  // Two fields leave nothing at the weight index, and the reading then carries no status either.
  check(*parser, "ST,GS", {{}, {}, {}, ScaleReadingError::fieldOutOfRange});
  config.weightIndex = 5;
  check(*ScaleParserFactory::create(config), "ST,GS,+001.250kg", {{}, {}, {}, ScaleReadingError::fieldOutOfRange});
  // Only the weight field is required: status index 9 is beyond the four fields and merely leaves
  // stability unset.
  config.weightIndex = 1;
  config.unitIndex = 2;
  config.statusIndex = 9;
  config.delimiter = QStringLiteral(";;");
  check(*ScaleParserFactory::create(config), "x;;12.5;;g", {12.5, QStringLiteral("g"), {}, {}});
  // An empty delimiter cannot split anything and yields noMatch instead of treating the frame as
  // one field.
  config.delimiter = QString();
  check(*ScaleParserFactory::create(config), "x;;12.5;;g", {{}, {}, {}, ScaleReadingError::noMatch});
}

TEST(SubstringScaleParserTest, FixedPositions) {
  ScaleParserConfig config;
  config.kind = ScaleParserKind::substring;
  auto parser = ScaleParserFactory::create(config);
  check(*parser, "ST,GS,+001.250kg", {1.25, kg, true, {}});
  // The weight occupies characters 6 to 13, so this frame of 13 characters ends one short of it.
  check(*parser, "ST,GS,+001.25", {{}, {}, {}, ScaleReadingError::fieldOutOfRange});
  check(*parser, "      ", {{}, {}, {}, ScaleReadingError::emptyFrame});
  // The two characters from 14 are "g " and are trimmed to g. A negative status start switches the
  // status off.
  config.unitStart = 14;
  config.statusStart = -1;
  check(*ScaleParserFactory::create(config), "ST,GS,+001.250g ", {1.25, QStringLiteral("g"), {}, {}});
  config.weightLength = 0;
  check(*ScaleParserFactory::create(config), "ST,GS,+001.250g ", {{}, {}, {}, ScaleReadingError::fieldOutOfRange});
}

// Frames a broken scale or line can send: each is refused with its reason
// (and keeps the weight it showed), so nothing of it is locked or sold.
TEST(ScaleParseSupportTest, WeightsTheTillCannotSellAreRefused) {
  ScaleParserConfig regex;
  ScaleParserConfig substring;
  substring.kind = ScaleParserKind::substring;
  // In +1e308 followed by four blanks the weight takes characters 6 to 15, so the unit begins at
  // 16.
  substring.weightLength = 10;
  substring.unitStart = 16;
  ScaleParserConfig small = regex;
  small.capacityKg = 30;
  ScaleParserConfig scaled = regex;
  scaled.regexPattern = QStringLiteral("(?<weight>\\d+)");
  // 9999 times 1e305 is about 1e309, beyond the largest double of about 1.8e308, so no weight can
  // be reported.
  scaled.multiplier = 1e305;
  struct Row {
    const char* name;
    // A reference, so the configurations above must outlive the rows.
    const ScaleParserConfig& config;
    QByteArray bytes;
    Expect expect;
  };
  // Limits are compared in kilograms while the reading keeps its own unit: 30001 g is 30.001 kg
  // and exceeds 30. The bound is inclusive, so exactly 30.000 kg passes. Minus zero is not below
  // zero.
  const std::vector<Row> rows = {
      {"99999.99 kg, stable", regex, "ST,GS,+99999.99kg", {99999.99, kg, true, ScaleReadingError::overCapacity}},
      {"1e308 kg, the exponent read as a unit", regex, "ST,GS,+1e308kg", {1, QStringLiteral("e"), true, ScaleReadingError::unknownUnit}},
      {"1e308 kg at fixed positions", substring, "ST,GS,+1e308    kg", {1e308, kg, true, ScaleReadingError::overCapacity}},
      {"a multiplier past the doubles", scaled, "9999", {{}, kg, {}, ScaleReadingError::invalidNumber}},
      {"below zero", regex, "ST,GS,-  5.000kg", {-5, kg, true, ScaleReadingError::belowZero}},
      {"grams below zero", regex, "ST,GS,-  5g", {-5, QStringLiteral("g"), true, ScaleReadingError::belowZero}},
      {"over the profile's capacity", small, "ST,GS,+ 30.001kg", {30.001, kg, true, ScaleReadingError::overCapacity}},
      {"grams over it", small, "ST,GS,+30001g", {30001, QStringLiteral("g"), true, ScaleReadingError::overCapacity}},
      // What a scale may well weigh stays a weight.
      {"at the profile's capacity", small, "ST,GS,+ 30.000kg", {30, kg, true, {}}},
      {"the default bound", regex, "ST,GS,+1000.000kg", {1000, kg, true, {}}},
      {"zero", regex, "ST,GS,+  0.000kg", {0, kg, true, {}}},
      {"minus zero", regex, "ST,GS,-  0.000kg", {0, kg, true, {}}},
      {"grams", regex, "ST,GS,+ 999999g", {999999, QStringLiteral("g"), true, {}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    check(*ScaleParserFactory::create(row.config), row.bytes, row.expect);
  }
  ScaleParserConfig stored;
  stored.capacityKg = 15;
  EXPECT_EQ(ScaleParserConfig::fromJson(stored.toJson()).capacityKg, std::optional<double>(15));
  // An unset capacity is left out of the JSON instead of being written as null.
  EXPECT_FALSE(ScaleParserConfig{}.toJson().contains("capacityKg"));
}

TEST(ScaleReadingTest, SameValueIgnoresRawTextAndTime) {
  RegexScaleParser parser{ScaleParserConfig{}};
  ScaleReading a = parser.parse(frame("ST,GS,+  1.250kg"));
  // Same weight, unit and status as the first reading, but other raw text, terminator and time.
  ScaleReading b = parser.parse(ScaleFrame{"ST,GS,+ 1.25kg", {}, QDateTime::currentDateTime()});
  EXPECT_TRUE(a.sameValueAs(b));
  EXPECT_NE(a, b);
  b.stable = false;
  EXPECT_FALSE(a.sameValueAs(b));
  EXPECT_TRUE(a.toString().startsWith("ScaleReading(raw: "));
}

}  // namespace
}  // namespace oklavo
