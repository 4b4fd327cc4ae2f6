#pragma once
// Value helpers of the dashboard charts and of the other screens that show
// back-end figures: colour texts, short chart numbers, lira texts and the
// payment-type names of chart series.

#include <QColor>
#include <QString>
#include <array>
#include <optional>

namespace oklavo {

class AppLocalizations;

// The six colours a series or item without a readable colour of its own takes,
// by its position: chartPalette()[i % 6].
const std::array<QColor, 6>& chartPalette();
QColor chartPaletteColor(int index);

// "#RRGGBB" or "AARRGGBB" (the first "#" anywhere is dropped) as a colour; six
// digits are opaque, eight keep their alpha. An absent text, an empty one, "#"
// alone or anything that is no hexadecimal number gives `fallback`.
QColor parseHexColor(const std::optional<QString>& hex, const QColor& fallback);

// Axis and tooltip numbers: "1.5M" from a million up, "1.0K" from a thousand
// up, else two decimals ("12.50"); negative values are never shortened. The
// decimal point is "." and there is no grouping. Not finite: "0.00".
QString formatChartValue(double value);

// "₺1.234,50": the lira amount with two decimals, "." grouping thousands and
// "," before the decimals; a negative amount gets its sign in front ("-₺2,50").
QString formatCurrencyValue(double amount);

// Trimmed, and without a leading "PaymentType." ("PaymentType.Cash" -> "Cash").
QString normalizePaymentTypeSeriesLabel(const std::optional<QString>& label);

// The Turkish name of a payment type named by a series ("PaymentType.Cash" ->
// "Nakit"); any other label comes back trimmed.
QString localizedPaymentTypeSeriesLabel(const AppLocalizations& texts, const std::optional<QString>& label);

}  // namespace oklavo
