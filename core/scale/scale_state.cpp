#include "core/scale/scale_state.h"

namespace oklavo::ScaleWeightConverter {

std::optional<double> convert(const ScaleReading& reading, ScaleProductUnit unit) {
  if (!reading.weight || !reading.unit) return std::nullopt;
  const QString u = reading.unit->trimmed().toLower();
  double kilograms = 0.0;
  if (u == QLatin1String("kg") || u == QLatin1String("kilogram")) {
    kilograms = *reading.weight;
  } else if (u == QLatin1String("g") || u == QLatin1String("gr") || u == QLatin1String("gr.") || u == QLatin1String("gram")) {
    kilograms = *reading.weight / 1000.0;
  } else {
    return std::nullopt;
  }
  return unit == ScaleProductUnit::kilogram ? kilograms : kilograms * 1000.0;
}

QString format(double value) {
  QString text = QString::number(value, 'f', 3);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

}  // namespace oklavo::ScaleWeightConverter
