#include "feature/sales/util/weight_dialog_policy.h"

#include <QHash>

namespace oklavo {

QString measuredUnitLabel(MeasuredUnit unit) {
  switch (unit) {
    case MeasuredUnit::gram: return QStringLiteral("G");
    case MeasuredUnit::kilogram: return QStringLiteral("Kg");
    case MeasuredUnit::ton: return QStringLiteral("t");
    case MeasuredUnit::liter: return QStringLiteral("Lt");
    case MeasuredUnit::meter: return QStringLiteral("m");
    case MeasuredUnit::squareMeter: return QStringLiteral("m²");
    case MeasuredUnit::cubicMeter: return QStringLiteral("m³");
  }
  return {};
}

double measuredUnitMinimumQuantity(MeasuredUnit unit) { return unit == MeasuredUnit::gram ? 1.0 : 0.001; }

bool isScaleUnit(MeasuredUnit unit) { return unit == MeasuredUnit::gram || unit == MeasuredUnit::kilogram; }

QString quantityDialogUnitLabel(MeasuredUnit unit, const std::optional<QString>& productShortUnitName) {
  if (isScaleUnit(unit)) return measuredUnitLabel(unit);
  if (productShortUnitName && !productShortUnitName->trimmed().isEmpty()) return productShortUnitName->trimmed();
  return measuredUnitLabel(unit);
}

double confirmedQuantity(MeasuredUnit unit, double quantity) {
  const double minimum = measuredUnitMinimumQuantity(unit);
  return quantity < minimum ? minimum : quantity;
}

QString toString(MeasuredUnit unit) {
  static const char* const names[] = {"gram", "kilogram", "ton", "liter", "meter", "squareMeter", "cubicMeter"};
  return QStringLiteral("MeasuredUnit.") + QLatin1String(names[int(unit)]);
}

namespace WeightDialogPolicy {

std::optional<MeasuredUnit> classify(const std::optional<QString>& unitName) {
  static const QHash<QString, MeasuredUnit> table{
      {QStringLiteral("gram"), MeasuredUnit::gram},
      {QStringLiteral("gr"), MeasuredUnit::gram},
      {QStringLiteral("gr."), MeasuredUnit::gram},
      {QStringLiteral("kg"), MeasuredUnit::kilogram},
      {QStringLiteral("kilogram"), MeasuredUnit::kilogram},
      {QStringLiteral("ton"), MeasuredUnit::ton},
      {QStringLiteral("lt"), MeasuredUnit::liter},
      {QStringLiteral("litre"), MeasuredUnit::liter},
      {QStringLiteral("l"), MeasuredUnit::liter},
      {QStringLiteral("m"), MeasuredUnit::meter},
      {QStringLiteral("metre"), MeasuredUnit::meter},
      {QStringLiteral("m2"), MeasuredUnit::squareMeter},
      {QStringLiteral("metrekare"), MeasuredUnit::squareMeter},
      {QStringLiteral("m3"), MeasuredUnit::cubicMeter},
      {QStringLiteral("metreküp"), MeasuredUnit::cubicMeter},
  };
  if (!unitName) return std::nullopt;
  const QString key = unitName->trimmed().toLower();
  if (key.isEmpty()) return std::nullopt;
  const auto it = table.constFind(key);
  if (it == table.constEnd()) return std::nullopt;
  return *it;
}

}  // namespace WeightDialogPolicy
}  // namespace oklavo
