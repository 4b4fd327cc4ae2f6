#pragma once
// Turning one frame into a `ScaleReading`: a regular expression with named
// groups (ECMAScript rules), delimiter-separated fields, or fixed positions.
// Every parser ends in `ScaleParseSupport::build`, which checks the number,
// applies the multiplier and the default unit and reads the status.

#include <memory>
#include <optional>

#include "core/scale/scale_frame.h"
#include "core/scale/scale_profile.h"
#include "core/scale/scale_reading.h"
#include "core/utils/ecma_script_regex.h"

namespace oklavo {

class ScaleParser {
 public:
  virtual ~ScaleParser() = default;
  // Never fails: a problem is a reading with `error` set.
  virtual ScaleReading parse(const ScaleFrame& frame) const = 0;
};

namespace ScaleParseSupport {
// "[+-]?\s*\d+(?:[.,]\d+)?"
inline const QString kNumberInText = QStringLiteral(R"([+-]?\s*\d+(?:[.,]\d+)?)");

// Tab, LF, VT, FF, CR, space, and in Latin-1 text 0x85 and 0xA0.
bool isWhiteSpace(QChar c);
QString trimmed(const QString& text);

ScaleReading failure(const ScaleFrame& frame, ScaleReadingError error);
std::optional<bool> stableFrom(const std::optional<QString>& status, const QString& stableValue);
bool hasForeignSeparatorOnly(const QString& weightText, ScaleDecimalSeparator separator);
std::optional<double> parseNumber(const QString& weightText, ScaleDecimalSeparator separator);
// The first match of the number pattern in `text` (none without one).
std::optional<QString> firstNumberIn(const QString& text);
// What follows the first number, trimmed; none when nothing does.
std::optional<QString> trailingUnitAfterNumber(const QString& text);
// A weight in a unit that is not a weight unit, below zero or over the
// scale's capacity comes with its error (and its weight, to be shown).
ScaleReading build(const ScaleParserConfig& config, const ScaleFrame& frame, const std::optional<QString>& status,
                   const std::optional<QString>& unit, const std::optional<QString>& weight);
// How many of `unit` make a kilogram: "kg"/"kilogram" 1, "g"/"gr"/"gr."/
// "gram" 1000 (trimmed, any letter case); none for any other unit.
std::optional<double> unitsPerKilogram(const QString& unit);
}  // namespace ScaleParseSupport

class RegexScaleParser final : public ScaleParser {
 public:
  explicit RegexScaleParser(ScaleParserConfig config);
  ScaleReading parse(const ScaleFrame& frame) const override;
  // Not empty and compiles.
  static bool isValidPattern(const QString& pattern);

 private:
  ScaleParserConfig config_;
  std::optional<EcmaScriptRegex> regex_;
};

class DelimiterScaleParser final : public ScaleParser {
 public:
  explicit DelimiterScaleParser(ScaleParserConfig config) : config_(std::move(config)) {}
  ScaleReading parse(const ScaleFrame& frame) const override;

 private:
  ScaleParserConfig config_;
};

class SubstringScaleParser final : public ScaleParser {
 public:
  explicit SubstringScaleParser(ScaleParserConfig config) : config_(std::move(config)) {}
  ScaleReading parse(const ScaleFrame& frame) const override;

 private:
  ScaleParserConfig config_;
};

namespace ScaleParserFactory {
std::unique_ptr<ScaleParser> create(const ScaleParserConfig& config);
}

}  // namespace oklavo
