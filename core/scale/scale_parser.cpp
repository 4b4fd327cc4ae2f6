/*
 * Turns one scale frame into a reading, which carries either a usable weight or the reason it was
 * refused. The three parsers differ only in how they cut the weight, unit and status texts out of
 * the frame: by named regex groups, by delimited fields or by fixed positions. They then pass
 * these texts to the shared build step, which converts the number, applies the multiplier and
 * checks unit and range. Problems with a frame are reported in the reading's error, so callers
 * must look at it before using the weight.
 */
#include "core/scale/scale_parser.h"

#include <QStringList>
#include <cmath>

namespace oklavo {

QString toString(ScaleReadingError error) {
  // Indexed by the enum's value, so the names must stay in the order of the enumerators.
  static const char* const names[] = {"emptyFrame",    "noMatch",
                                      "invalidPattern", "missingGroup",
                                      "invalidNumber", "decimalSeparatorMismatch",
                                      "fieldOutOfRange", "unknownUnit",
                                      "belowZero",     "overCapacity"};
  return QString::fromLatin1(names[int(error)]);
}

QString ScaleReading::toString() const {
  auto opt = [](const auto& v, auto text) { return v ? text(*v) : QStringLiteral("null"); };
  // All values go into one arg call, so a raw frame that contains text such as %3 is not filled in
  // by a later value.
  return QStringLiteral("ScaleReading(raw: %1, at: %2, weight: %3, unit: %4, stable: %5, error: %6)")
      .arg(raw, at.toString(Qt::ISODateWithMs),
           opt(weight, [](double w) { return QString::number(w, 'g', 17); }),
           opt(unit, [](const QString& u) { return u; }),
           opt(stable, [](bool s) { return s ? QStringLiteral("true") : QStringLiteral("false"); }),
           opt(error, [](ScaleReadingError e) { return oklavo::toString(e); }));
}

namespace ScaleParseSupport {

namespace {
const EcmaScriptRegex& numberRegex() {
  // Compiled once, on first use. The dereference relies on the constant pattern being valid.
  static const EcmaScriptRegex regex = *EcmaScriptRegex::compile(kNumberInText);
  return regex;
}
}  // namespace

bool isWhiteSpace(QChar c) {
  const char16_t u = c.unicode();
  // The last two are the white space that Latin-1 has above ASCII; frame text holds no higher
  // codes.
  return u == 0x09 || u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x20 || u == 0x85 || u == 0xA0;
}

QString trimmed(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isWhiteSpace(text[start])) ++start;
  while (end > start && isWhiteSpace(text[end - 1])) --end;
  return text.mid(start, end - start);
}

ScaleReading failure(const ScaleFrame& frame, ScaleReadingError error) {
  ScaleReading reading;
  reading.raw = frame.text();
  reading.at = frame.at;
  reading.error = error;
  return reading;
}

std::optional<bool> stableFrom(const std::optional<QString>& status, const QString& stableValue) {
  // Without a status the stability is unknown, which is not the same as unstable.
  if (!status) return std::nullopt;
  // Padding and case do not matter, so " st " matches "ST".
  return trimmed(*status).toLower() == trimmed(stableValue).toLower();
}

bool hasForeignSeparatorOnly(const QString& weightText, ScaleDecimalSeparator separator) {
  const bool comma = weightText.contains(u',');
  const bool point = weightText.contains(u'.');
  // Guards against a wrong setting. With a dot configured, "1,234" would lose its comma in
  // parseNumber and be read as 1234 instead of 1.234, so it has to be refused first. A text with
  // both characters passes, as in "1,234.5".
  return separator == ScaleDecimalSeparator::dot ? (comma && !point) : (point && !comma);
}

std::optional<double> parseNumber(const QString& weightText, ScaleDecimalSeparator separator) {
  QString text;
  text.reserve(weightText.size());
  for (const QChar c : weightText) {
    // Drops inner spaces too, so "- 1.25" is read as -1.25.
    if (!isWhiteSpace(c)) text.append(c);
  }
  if (text.isEmpty()) return std::nullopt;
  if (separator == ScaleDecimalSeparator::comma) {
    // Grouping points must go before the comma becomes the point: "1.234,5" turns into "1234,5"
    // and then "1234.5".
    text.remove(u'.');
    text.replace(u',', u'.');
  } else {
    text.remove(u',');
  }
  // Only a plain decimal number: digits, one point, a sign, an exponent.
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool allowed = (u >= u'0' && u <= u'9') || u == u'.' || u == u'+' || u == u'-' || u == u'e' || u == u'E';
    if (!allowed) return std::nullopt;
  }
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<QString> firstNumberIn(const QString& text) {
  const auto m = numberRegex().match(text);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(0);
}

std::optional<QString> trailingUnitAfterNumber(const QString& text) {
  const auto m = numberRegex().match(text);
  if (!m.hasMatch()) return std::nullopt;
  // What follows the number is the unit: "1.250 kg" leaves "kg" once the match has covered 1.250.
  const QString rest = trimmed(text.mid(m.capturedEnd(0)));
  if (rest.isEmpty()) return std::nullopt;
  return rest;
}

ScaleReading build(const ScaleParserConfig& config, const ScaleFrame& frame, const std::optional<QString>& status,
                   const std::optional<QString>& unit, const std::optional<QString>& weight) {
  ScaleReading reading;
  reading.raw = frame.text();
  reading.at = frame.at;
  if (!weight) {
    reading.error = ScaleReadingError::missingGroup;
    return reading;
  }
  // Set before the number is judged, so readings refused further down still tell whether the scale
  // was at rest.
  reading.stable = stableFrom(status, config.stableValue);
  if (hasForeignSeparatorOnly(*weight, config.decimalSeparator)) {
    reading.error = ScaleReadingError::decimalSeparatorMismatch;
    return reading;
  }
  const auto number = parseNumber(*weight, config.decimalSeparator);
  if (!number) {
    reading.error = ScaleReadingError::invalidNumber;
    return reading;
  }
  const QString unitText = unit ? trimmed(*unit) : QString();
  // An empty or blank unit counts as none sent and takes the configured default.
  reading.unit = unitText.isEmpty() ? config.defaultUnit : unitText;
  // The multiplier scales the number but leaves the unit alone: "1250" with 0.001 and a default of
  // kg gives 1.25 kg. The product can overflow even when both factors are finite, hence the second
  // check.
  const double value = *number * config.multiplier;
  if (!std::isfinite(value)) {
    reading.error = ScaleReadingError::invalidNumber;
    return reading;
  }
  reading.weight = value;
  // A weight the till cannot sell is refused with its reason; it stays in
  // the reading so that the screens show what the scale sent.
  const std::optional<double> perKilogram = unitsPerKilogram(*reading.unit);
  if (!perKilogram) {
    reading.error = ScaleReadingError::unknownUnit;
  } else if (value / *perKilogram < 0) {
    reading.error = ScaleReadingError::belowZero;
  } else if (value / *perKilogram > config.capacityKg.value_or(ScaleParserConfig::kDefaultCapacityKg)) {
    reading.error = ScaleReadingError::overCapacity;
  }
  return reading;
}

// The divisor that turns a weight in this unit into kilograms, or none for a unit not listed here.
// Case and outer spaces are ignored.
std::optional<double> unitsPerKilogram(const QString& unit) {
  const QString u = unit.trimmed().toLower();
  if (u == QLatin1String("kg") || u == QLatin1String("kilogram")) return 1.0;
  if (u == QLatin1String("g") || u == QLatin1String("gr") || u == QLatin1String("gr.") || u == QLatin1String("gram"))
    return 1000.0;
  return std::nullopt;
}

}  // namespace ScaleParseSupport

RegexScaleParser::RegexScaleParser(ScaleParserConfig config) : config_(std::move(config)) {
  // An empty or invalid pattern leaves the regex unset, and parse then answers every frame with
  // invalidPattern.
  if (!config_.regexPattern.isEmpty()) regex_ = EcmaScriptRegex::compile(config_.regexPattern);
}

bool RegexScaleParser::isValidPattern(const QString& pattern) {
  return !pattern.isEmpty() && EcmaScriptRegex::compile(pattern).has_value();
}

ScaleReading RegexScaleParser::parse(const ScaleFrame& frame) const {
  using namespace ScaleParseSupport;
  if (!regex_) return failure(frame, ScaleReadingError::invalidPattern);
  // Trimmed so that anchors in the pattern meet the content and not the padding.
  const QString text = trimmed(frame.text());
  if (text.isEmpty()) return failure(frame, ScaleReadingError::emptyFrame);
  const auto m = regex_->match(text);
  if (!m.hasMatch()) return failure(frame, ScaleReadingError::noMatch);
  auto group = [&](const QString& name) -> std::optional<QString> {
    // A group that is unnamed, not in the pattern or not part of this match counts as absent. For
    // the weight, build reports that as missingGroup; status and unit may be absent.
    if (name.isEmpty() || !regex_->hasGroup(name) || !m.hasCaptured(name)) return std::nullopt;
    return m.captured(name);
  };
  return build(config_, frame, group(config_.statusGroup), group(config_.unitGroup), group(config_.weightGroup));
}

ScaleReading DelimiterScaleParser::parse(const ScaleFrame& frame) const {
  using namespace ScaleParseSupport;
  const QString text = trimmed(frame.text());
  if (text.isEmpty()) return failure(frame, ScaleReadingError::emptyFrame);
  if (config_.delimiter.isEmpty()) return failure(frame, ScaleReadingError::noMatch);
  // Empty fields are kept so that the positions hold: in "ST,,1.250" the weight stays at index 2.
  const QStringList fields = text.split(config_.delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
  auto field = [&](std::int64_t index) -> std::optional<QString> {
    if (index < 0 || index >= fields.size()) return std::nullopt;
    return fields[qsizetype(index)];
  };
  const auto weightField = field(config_.weightIndex);
  if (!weightField) return failure(frame, ScaleReadingError::fieldOutOfRange);
  // A field without a number goes on whole, so that build refuses it with the fitting error.
  const QString weight = firstNumberIn(*weightField).value_or(*weightField);
  // A negative index means the unit stands behind the number in the weight field. An index past
  // the end gives none, and build falls back to the default unit.
  const auto unit = config_.unitIndex < 0 ? trailingUnitAfterNumber(*weightField) : field(config_.unitIndex);
  return build(config_, frame, field(config_.statusIndex), unit, weight);
}

ScaleReading SubstringScaleParser::parse(const ScaleFrame& frame) const {
  using namespace ScaleParseSupport;
  // Left untrimmed, because the configured positions count from the first character of the frame
  // and each byte is one character.
  const QString text = frame.text();
  if (trimmed(text).isEmpty()) return failure(frame, ScaleReadingError::emptyFrame);
  auto slice = [&](std::int64_t start, std::int64_t length) -> std::optional<QString> {
    // Comparing the length with what remains avoids the sum of start and length, which could
    // overflow. In "ST 01.250kg", 11 characters long, start 9 with length 2 gives "kg", while
    // length 3 exceeds the 2 left and gives none.
    if (start < 0 || length < 1 || start > text.size() || length > text.size() - start) return std::nullopt;
    return text.mid(qsizetype(start), qsizetype(length));
  };
  const auto weight = slice(config_.weightStart, config_.weightLength);
  if (!weight) return failure(frame, ScaleReadingError::fieldOutOfRange);
  return build(config_, frame, slice(config_.statusStart, config_.statusLength),
               slice(config_.unitStart, config_.unitLength), weight);
}

namespace ScaleParserFactory {
std::unique_ptr<ScaleParser> create(const ScaleParserConfig& config) {
  switch (config.kind) {
    case ScaleParserKind::delimiter: return std::make_unique<DelimiterScaleParser>(config);
    case ScaleParserKind::substring: return std::make_unique<SubstringScaleParser>(config);
    // Leaves the switch for the return below, which also covers a value outside the enumerators.
    case ScaleParserKind::regex: break;
  }
  return std::make_unique<RegexScaleParser>(config);
}
}  // namespace ScaleParserFactory

}  // namespace oklavo
