#pragma once
// Products sold by a measured unit (weight, volume, length, area) open a
// quantity dialog before they are added; only gram and kilogram products are
// weighed on a scale.

#include <QString>
#include <optional>

#include "core/model/measured_unit.h"

namespace oklavo {

// "G", "Kg", "t", "Lt", "m", "m²", "m³".
QString measuredUnitLabel(MeasuredUnit unit);
// 1 for gram, 0.001 for the others: a confirmed quantity below it is raised to it.
double measuredUnitMinimumQuantity(MeasuredUnit unit);
bool isScaleUnit(MeasuredUnit unit);
// "MeasuredUnit.kilogram".
QString toString(MeasuredUnit unit);
// The unit the quantity dialog shows: the label for gram and kilogram, else
// the product's own short unit name when it has one, else the label.
QString quantityDialogUnitLabel(MeasuredUnit unit, const std::optional<QString>& productShortUnitName);
// A confirmed quantity, raised to the unit's minimum when below it.
double confirmedQuantity(MeasuredUnit unit, double quantity);

namespace WeightDialogPolicy {
// The unit of a product's unit name, trimmed and compared in lower case;
// none for an empty or unknown name ("adet").
inline std::optional<MeasuredUnit> classify(const std::optional<QString>& unitName) { return measuredUnitOf(unitName); }
inline bool shouldOpen(const std::optional<QString>& unitName) { return classify(unitName).has_value(); }
}  // namespace WeightDialogPolicy

}  // namespace oklavo
