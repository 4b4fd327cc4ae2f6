#include "core/utils/formatters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "l10n/currency_texts_tr.h"

namespace oklavo {

namespace {

const QString kLiraSign = QString::fromUtf16(currency_texts::kLira);

// Rounds to `decimals` places (exact binary-to-decimal rounding), drops
// trailing zeros and a trailing point, and writes a decimal comma.
QString roundedWithoutTrailingZeros(double value, int decimals) {
  // Not a number or infinite: nothing sensible to show but zero.
  if (!std::isfinite(value)) return QStringLiteral("0");
  QString text;
  if (value == std::round(value)) {
    text = QString::number(value, 'f', 0);
  } else {
    text = QString::number(value, 'f', decimals);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  // A small negative value rounds to "-0": show it as zero.
  if (text == QStringLiteral("-0")) return QStringLiteral("0");
  text.replace(QLatin1Char('.'), QLatin1Char(','));
  return text;
}

}  // namespace

QString KurusFormatter::withoutSymbol(qint64 kurus) {
  const bool negative = kurus < 0;
  // Unsigned magnitude, so that the smallest qint64 does not overflow.
  const std::uint64_t magnitude =
      negative ? std::uint64_t(0) - static_cast<std::uint64_t>(kurus) : static_cast<std::uint64_t>(kurus);
  const QString lira = QString::number(magnitude / 100);
  const std::uint64_t cents = magnitude % 100;

  QString grouped;
  grouped.reserve(lira.size() + lira.size() / 3 + 4);
  for (qsizetype i = 0; i < lira.size(); ++i) {
    if (i > 0 && (lira.size() - i) % 3 == 0) grouped.append(QLatin1Char('.'));
    grouped.append(lira.at(i));
  }
  QString text = negative ? QStringLiteral("-") : QString();
  text += grouped;
  text += QLatin1Char(',');
  text += QString::number(cents).rightJustified(2, QLatin1Char('0'));
  return text;
}

QString KurusFormatter::toDisplay(qint64 kurus) { return kLiraSign + withoutSymbol(kurus); }

QString formatDecimalQuantity(double value) { return roundedWithoutTrailingZeros(value, 3); }

QString formatDiscountPercent(double value) { return roundedWithoutTrailingZeros(value, 2); }

QString formatFixedDecimals(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 6);
  if (!std::isfinite(value)) value = 0;
  QString text = QString::number(value, 'f', decimals);
  // A small negative value rounds to "-0,000": show it without the sign.
  const bool allZero = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
    return c == QLatin1Char('-') || c == QLatin1Char('0') || c == QLatin1Char('.');
  });
  if (allZero && text.startsWith(QLatin1Char('-'))) text.remove(0, 1);
  return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString formatLiraAmount(double lira) {
  if (!std::isfinite(lira)) return KurusFormatter::withoutSymbol(0);
  return KurusFormatter::withoutSymbol(std::llround(lira * 100.0));
}

QString formatLiraAmountUngrouped(double lira) {
  QString text = formatLiraAmount(lira);
  // Only the grouping points: the decimals follow the comma.
  return text.remove(QLatin1Char('.'));
}

QString currencySymbolFor(const std::optional<QString>& currencyCode) {
  if (!currencyCode) return kLiraSign;
  const QString code = currencyCode->toUpper();
  if (code == QStringLiteral("USD")) return QString::fromUtf16(currency_texts::kDollar);
  if (code == QStringLiteral("EUR")) return QString::fromUtf16(currency_texts::kEuro);
  return kLiraSign;
}

}  // namespace oklavo
