/*
 * Turns back-end figures, colour texts and payment-type labels into what charts and screens show.
 * Unusable input yields a fallback, a zero text or the trimmed label instead of an error. The
 * localized lookup works on the normalized name, so a payment type with or without its prefix
 * reaches the same text.
 */
#include "core/utils/chart_utils.h"

#include <cmath>

#include "core/utils/formatters.h"
#include "l10n/app_localizations.h"

namespace oklavo {

const std::array<QColor, 6>& chartPalette() {
  static const std::array<QColor, 6> palette = {
      QColor(0x4C, 0x13, 0xD8), QColor(0x5A, 0xF2, 0x62), QColor(0xFF, 0x6B, 0x6B),
      QColor(0xFF, 0xB3, 0x47), QColor(0x4E, 0xCD, 0xC4), QColor(0x9B, 0x59, 0xB6),
  };
  return palette;
}

QColor chartPaletteColor(int index) {
  // The second modulo brings negative indexes into range, since % keeps the sign in C++: -1 stays
  // -1, then becomes 5, the last colour, while 7 gives 1.
  const int n = static_cast<int>(chartPalette().size());
  return chartPalette()[static_cast<size_t>(((index % n) + n) % n)];
}

QColor parseHexColor(const std::optional<QString>& hex, const QColor& fallback) {
  if (!hex) return fallback;
  QString digits = *hex;
  const qsizetype hash = digits.indexOf(QLatin1Char('#'));
  if (hash >= 0) digits.remove(hash, 1);
  // An empty colour would read as a transparent one and leave the series
  // invisible; it means "no colour", so the caller's fallback is drawn.
  if (digits.isEmpty()) return fallback;
  for (QChar c : digits) {
    const ushort u = c.unicode();
    const bool hexDigit = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    if (!hexDigit) return fallback;
  }
  // Only the low 32 bits count (alpha, red, green, blue from the high byte
  // down), so a longer text keeps its last eight digits.
  if (digits.size() > 8) digits = digits.right(8);
  bool ok = false;
  // The FF prefix supplies opaque alpha for six digits and is masked off below for eight: FF6B6B
  // becomes FFFF6B6B, while 80FF6B6B becomes FF80FF6B6B and keeps its low 32 bits, 80FF6B6B.
  const quint64 value = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
  if (!ok) return fallback;
  const auto argb = static_cast<quint32>(value & 0xFFFFFFFFULL);
  return QColor::fromRgba(argb);
}

QString formatChartValue(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0.00");
  if (value >= 1000000.0) return QString::number(value / 1000000.0, 'f', 1) + QLatin1Char('M');
  if (value >= 1000.0) return QString::number(value / 1000.0, 'f', 1) + QLatin1Char('K');
  const QString text = QString::number(value, 'f', 2);
  // Tiny negatives such as -0.001 round to -0.00, so the sign can be dropped only after rounding.
  return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

QString formatCurrencyValue(double amount) {
  if (!std::isfinite(amount)) return QStringLiteral("₺0,00");
  const QString digits = formatLiraAmount(std::fabs(amount));
  // The sign is decided on the rounded text: -0.004 gives 0,00 and gets no minus.
  const bool negative = amount < 0 && digits != QLatin1String("0,00");
  return (negative ? QStringLiteral("-₺") : QStringLiteral("₺")) + digits;
}

QString normalizePaymentTypeSeriesLabel(const std::optional<QString>& label) {
  if (!label || label->isEmpty()) return {};
  const QString trimmed = label->trimmed();
  static const QString prefix = QStringLiteral("PaymentType.");
  if (trimmed.startsWith(prefix)) return trimmed.mid(prefix.size());
  return trimmed;
}

QString localizedPaymentTypeSeriesLabel(const AppLocalizations& texts, const std::optional<QString>& label) {
  const QString name = normalizePaymentTypeSeriesLabel(label);
  if (name == QLatin1String("Cash")) return texts.paymentLabelCash();
  if (name == QLatin1String("CreditCard")) return texts.paymentLabelCreditCard();
  if (name == QLatin1String("FoodCard")) return texts.chartPaymentFoodCard();
  if (name == QLatin1String("CurrentAccount")) return texts.chartPaymentCurrentAccount();
  if (name == QLatin1String("Partial")) return texts.chartPaymentPartial();
  if (name == QLatin1String("BankTransfer")) return texts.chartPaymentBankTransfer();
  if (name == QLatin1String("LinkPayment")) return texts.chartPaymentLinkPayment();
  // An unknown type keeps its prefix, because the label itself is trimmed here and not the
  // normalized name: PaymentType.Other stays whole.
  return label ? label->trimmed() : QString();
}

}  // namespace oklavo
