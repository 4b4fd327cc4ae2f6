#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include "core/scale/scale_parser.h"
#include "core/utils/ecma_script_regex.h"

namespace oklavo {
namespace {

ScaleFrame frame(const QByteArray& bytes) {
  return ScaleFrame{bytes, "\r\n", QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::LocalTime)};
}

struct Expect {
  std::optional<double> weight;
  std::optional<QString> unit;
  std::optional<bool> stable;
  std::optional<ScaleReadingError> error;
};

void check(const ScaleParser& parser, const QByteArray& bytes, const Expect& e) {
  const ScaleReading r = parser.parse(frame(bytes));
  SCOPED_TRACE(bytes.toStdString());
  EXPECT_EQ(r.raw, QString::fromLatin1(bytes));
  EXPECT_EQ(r.error, e.error);
  EXPECT_EQ(r.stable, e.stable);
  EXPECT_EQ(r.unit, e.unit);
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
  EXPECT_FALSE(m.hasCaptured(QStringLiteral("u")));
  EXPECT_TRUE(named->hasGroup(QStringLiteral("u")));
  EXPECT_FALSE(named->hasGroup(QStringLiteral("weight")));
  EXPECT_FALSE(EcmaScriptRegex::compile(QStringLiteral("(")));
}

TEST(RegexScaleParserTest, DefaultConfigurationOnRealFrames) {
  RegexScaleParser parser{ScaleParserConfig{}};
  check(parser, "ST,GS,+  1.250kg", {1.25, kg, true, {}});
  check(parser, "US,GS,+  1.250kg", {1.25, kg, false, {}});
  check(parser, "ST,NT,-  0.125kg", {-0.125, kg, true, {}});
  check(parser, "ST,GS,+  1.250", {1.25, kg, true, {}});
  check(parser, "ST,GS,+ 250g  \r", {250, QStringLiteral("g"), true, {}});
  check(parser, "ST,GS,+\xA0" "1.250kg", {1.25, kg, true, {}});
  check(parser, "OL,GS,+  9.999kg", {9.999, kg, false, {}});
  check(parser, "st,GS,1.250kg", {{}, {}, {}, ScaleReadingError::noMatch});
  check(parser, "OL,GS,  ----kg", {{}, {}, {}, ScaleReadingError::noMatch});
  check(parser, "ST,GS,  1,250kg", {{}, {}, true, ScaleReadingError::decimalSeparatorMismatch});
  check(parser, "   \t ", {{}, {}, {}, ScaleReadingError::emptyFrame});
  check(parser, "", {{}, {}, {}, ScaleReadingError::emptyFrame});
}

TEST(RegexScaleParserTest, PatternProblems) {
  ScaleParserConfig config;
  config.regexPattern = QStringLiteral("(ST");
  check(RegexScaleParser(config), "ST,GS,+  1.250kg", {{}, {}, {}, ScaleReadingError::invalidPattern});
  check(RegexScaleParser(config), "   ", {{}, {}, {}, ScaleReadingError::invalidPattern});
  EXPECT_FALSE(RegexScaleParser::isValidPattern(config.regexPattern));
  EXPECT_FALSE(RegexScaleParser::isValidPattern(QString()));
  EXPECT_TRUE(RegexScaleParser::isValidPattern(ScaleParserConfig::kDefaultPattern));

  config.regexPattern = QStringLiteral("^(?<status>[A-Z]{2}),");
  check(RegexScaleParser(config), "ST,GS,+  1.250kg", {{}, {}, {}, ScaleReadingError::missingGroup});
  config.weightGroup = QString();
  config.regexPattern = ScaleParserConfig::kDefaultPattern;
  check(RegexScaleParser(config), "ST,GS,+  1.250kg", {{}, {}, {}, ScaleReadingError::missingGroup});
}

TEST(ScaleParseSupportTest, NumbersAndSeparators) {
  using namespace ScaleParseSupport;
  EXPECT_EQ(parseNumber("1.234,5", ScaleDecimalSeparator::comma), 1234.5);
  EXPECT_TRUE(hasForeignSeparatorOnly("1.5", ScaleDecimalSeparator::comma));
  EXPECT_EQ(parseNumber("1,234.5", ScaleDecimalSeparator::dot), 1234.5);
  EXPECT_EQ(parseNumber(" - 2.5e1 ", ScaleDecimalSeparator::dot), -25.0);
  for (const char* bad : {"", "  ", "abc", "1.2.3", "inf", "nan", "1e999", "0x10"}) {
    EXPECT_FALSE(parseNumber(bad, ScaleDecimalSeparator::dot)) << bad;
  }
  EXPECT_EQ(stableFrom(QStringLiteral(" st "), QStringLiteral("ST")), true);
  EXPECT_EQ(stableFrom(std::nullopt, QStringLiteral("ST")), std::nullopt);
  EXPECT_EQ(trailingUnitAfterNumber(QStringLiteral("+001.250kg ")), QStringLiteral("kg"));
  EXPECT_EQ(trailingUnitAfterNumber(QStringLiteral("+001.250")), std::nullopt);
  EXPECT_EQ(firstNumberIn(QStringLiteral("W: - 12,5 kg")), QStringLiteral("- 12,5"));

  ScaleParserConfig config;
  config.kind = ScaleParserKind::regex;
  config.regexPattern = QStringLiteral("(?<weight>\\d+)");
  config.multiplier = 0.001;
  check(RegexScaleParser(config), "1250", {1.25, kg, {}, {}});
  config.decimalSeparator = ScaleDecimalSeparator::comma;
  config.regexPattern = QStringLiteral("(?<weight>[\\d.,]+)");
  config.multiplier = 1;
  check(RegexScaleParser(config), "1.234,5", {1234.5, kg, {}, {}});
}

TEST(DelimiterScaleParserTest, FieldsByIndex) {
  ScaleParserConfig config;
  config.kind = ScaleParserKind::delimiter;
  auto parser = ScaleParserFactory::create(config);
  check(*parser, "ST,GS,+001.250kg", {1.25, kg, true, {}});
  check(*parser, "US,GS,+001.250 lb", {1.25, QStringLiteral("lb"), false, {}});
  check(*parser, "ST,GS,abc", {{}, {}, true, ScaleReadingError::invalidNumber});
  check(*parser, "ST,GS", {{}, {}, {}, ScaleReadingError::fieldOutOfRange});
  config.weightIndex = 5;
  check(*ScaleParserFactory::create(config), "ST,GS,+001.250kg", {{}, {}, {}, ScaleReadingError::fieldOutOfRange});
  config.weightIndex = 1;
  config.unitIndex = 2;
  config.statusIndex = 9;
  config.delimiter = QStringLiteral(";;");
  check(*ScaleParserFactory::create(config), "x;;12.5;;g", {12.5, QStringLiteral("g"), {}, {}});
  config.delimiter = QString();
  check(*ScaleParserFactory::create(config), "x;;12.5;;g", {{}, {}, {}, ScaleReadingError::noMatch});
}

TEST(SubstringScaleParserTest, FixedPositions) {
  ScaleParserConfig config;
  config.kind = ScaleParserKind::substring;
  auto parser = ScaleParserFactory::create(config);
  check(*parser, "ST,GS,+001.250kg", {1.25, kg, true, {}});
  check(*parser, "ST,GS,+001.25", {{}, {}, {}, ScaleReadingError::fieldOutOfRange});
  check(*parser, "      ", {{}, {}, {}, ScaleReadingError::emptyFrame});
  config.unitStart = 14;
  config.statusStart = -1;
  check(*ScaleParserFactory::create(config), "ST,GS,+001.250g ", {1.25, QStringLiteral("g"), {}, {}});
  config.weightLength = 0;
  check(*ScaleParserFactory::create(config), "ST,GS,+001.250g ", {{}, {}, {}, ScaleReadingError::fieldOutOfRange});
}

TEST(ScaleReadingTest, SameValueIgnoresRawTextAndTime) {
  RegexScaleParser parser{ScaleParserConfig{}};
  ScaleReading a = parser.parse(frame("ST,GS,+  1.250kg"));
  ScaleReading b = parser.parse(ScaleFrame{"ST,GS,+ 1.25kg", {}, QDateTime::currentDateTime()});
  EXPECT_TRUE(a.sameValueAs(b));
  EXPECT_NE(a, b);
  b.stable = false;
  EXPECT_FALSE(a.sameValueAs(b));
  EXPECT_TRUE(a.toString().startsWith("ScaleReading(raw: "));
}

}  // namespace
}  // namespace oklavo
