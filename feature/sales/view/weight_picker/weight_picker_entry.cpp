/*
 * Turns numpad keys into a raw quantity text and derives from it the field text, the number and
 * the error message. The functions hold no state: a caller passes the current raw text to
 * applyKey, keeps what comes back and hands it to format and validate. Both of those go through
 * parse, which reads a single dot as the decimal point, the only mark applyKey adds.
 */
#include "feature/sales/view/weight_picker/weight_picker_entry.h"

#include "l10n/dialog_texts_tr.h"

namespace oklavo::weight_entry {

namespace {

constexpr int kPieceDigits = 5;
// Tested before the key is appended: from 5 to 9 characters the append still happens, but the
// result is cut back to its first kPieceDigits.
constexpr int kPieceAppendLimit = 10;
constexpr int kMeasuredLimit = 15;
constexpr int kDecimals = 3;

bool isDigitKey(const QString& key) { return key.size() == 1 && key.at(0).isDigit(); }

bool allDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// "1234567" -> "1.234.567".
QString groupThousands(const QString& digits) {
  QString out;
  const int n = int(digits.size());
  for (int i = 0; i < n; ++i) {
    // Counts from the right: in "12345", i = 2 leaves three digits to go, giving "12.345". The
    // test i > 0 keeps a dot off the front.
    if (i > 0 && (n - i) % 3 == 0) out += u'.';
    out += digits.at(i);
  }
  return out;
}

// Leading zeros off ("007" -> "7"), but one zero stays.
QString stripLeadingZeros(QString digits) {
  while (digits.size() > 1 && digits.startsWith(u'0')) digits.remove(0, 1);
  return digits;
}

}  // namespace

QString applyKey(const QString& raw, const QString& key, bool piece) {
  if (key == QLatin1String("BACKSPACE")) {
    // Deleting the only character of "7" leaves nothing, which becomes "0", so a deletion never
    // hands back empty text.
    QString out = raw.left(raw.size() - 1);
    return out.isEmpty() ? QStringLiteral("0") : out;
  }
  if (piece) {
    if (!isDigitKey(key)) return raw;
    if (raw == QLatin1String("0")) return key == QLatin1String("0") ? raw : key;
    if (raw.size() >= kPieceAppendLimit) return raw;
    return (raw + key).left(kPieceDigits);
  }
  if (key == QLatin1String(".")) {
    if (raw.contains(u'.') || raw.size() >= kMeasuredLimit) return raw;
    return raw + key;
  }
  if (!isDigitKey(key)) return raw;
  if (raw == QLatin1String("0")) return key == QLatin1String("0") ? raw : key;
  if (raw.size() >= kMeasuredLimit) return raw;
  const qsizetype point = raw.indexOf(u'.');
  // Counts the characters after the point: "1.234" has 5 - 1 - 1 = 3, so a further digit is
  // ignored.
  if (point >= 0 && raw.size() - point - 1 >= kDecimals) return raw;
  return raw + key;
}

QString format(const QString& raw, bool piece) {
  if (raw.isEmpty()) return {};
  if (raw == QLatin1String("0")) return raw;
  if (raw == QLatin1String(".")) return QStringLiteral("0,");
  if (piece) {
    QString digits;
    for (const QChar c : raw)
      if (c.isDigit()) digits += c;
    if (digits.isEmpty()) return {};
    return groupThousands(stripLeadingZeros(digits));
  }
  const qsizetype point = raw.indexOf(u'.');
  QString whole = point >= 0 ? raw.left(point) : raw;
  QString decimals = point >= 0 ? raw.mid(point + 1) : QString();
  if (!whole.isEmpty() && !allDigits(whole)) return {};
  if (!decimals.isEmpty() && !allDigits(decimals)) return {};
  const QString shownWhole = whole.isEmpty() ? QStringLiteral("0") : groupThousands(stripLeadingZeros(whole));
  if (point >= 0 && decimals.isEmpty()) return shownWhole + u',';
  const auto value = parse(raw);
  if (value && *value == 0) {
    // A zero being typed ("0.0", "0.00") stays visible; other zeros show the hint.
    return raw.startsWith(QLatin1String("0.")) && raw.size() >= 3 ? QStringLiteral("0,") + decimals.left(kDecimals)
                                                                 : QString();
  }
  if (point < 0) return shownWhole;
  return shownWhole + u',' + decimals.left(kDecimals);
}

std::optional<double> parse(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  QString whole;
  QString decimals;
  const qsizetype commas = t.count(u',');
  const qsizetype dots = t.count(u'.');
  if (commas > 1) return std::nullopt;
  QString wholePart = t;
  // Once there is a comma, dots before it can only be groups: "1.234,5" gives 1234.5, while
  // "1.234" takes the next branch and gives 1.234.
  if (commas == 1) {
    const qsizetype comma = t.indexOf(u',');
    wholePart = t.left(comma);
    decimals = t.mid(comma + 1);
  } else if (dots == 1) {
    const qsizetype point = t.indexOf(u'.');
    wholePart = t.left(point);
    decimals = t.mid(point + 1);
  }
  if (wholePart.contains(u'.')) {
    // Thousand groups: the first of 1 to 3 digits, every later one of 3.
    const QStringList groups = wholePart.split(u'.');
    if (groups.first().isEmpty() || groups.first().size() > 3) return std::nullopt;
    for (qsizetype i = 0; i < groups.size(); ++i) {
      if (!allDigits(groups[i])) return std::nullopt;
      if (i > 0 && groups[i].size() != 3) return std::nullopt;
    }
    whole = groups.join(QString());
  } else {
    whole = wholePart;
  }
  // A lone "," or "." has neither half and gives none; ".5" and "5," pass, with the missing half
  // read as 0.
  if (whole.isEmpty() && decimals.isEmpty()) return std::nullopt;
  if (!whole.isEmpty() && !allDigits(whole)) return std::nullopt;
  if (!decimals.isEmpty() && !allDigits(decimals)) return std::nullopt;
  bool ok = false;
  const double value =
      (QString(whole.isEmpty() ? QStringLiteral("0") : whole) + u'.' + (decimals.isEmpty() ? QStringLiteral("0") : decimals))
          .toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<QString> validate(const QString& raw) {
  if (raw.isEmpty() || raw == QLatin1String("0")) return dialog_texts::mustNotBeEmpty();
  const auto value = parse(raw);
  // Catches typed zeros such as "0." and "0.00", which the test above lets through.
  if (!value || !(*value > 0)) return dialog_texts::mustNotBeEmpty();
  return std::nullopt;
}

}  // namespace oklavo::weight_entry
