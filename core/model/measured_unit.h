#pragma once
// Units a product is sold by when it is not sold by the piece: weight,
// volume, length and area. A unit name reads as one of them (trimmed, any
// case) or as none (empty, "adet" or any other name).

#include <QString>
#include <optional>

namespace oklavo {

enum class MeasuredUnit { gram, kilogram, ton, liter, meter, squareMeter, cubicMeter };

std::optional<MeasuredUnit> measuredUnitOf(const std::optional<QString>& unitName);

}  // namespace oklavo
