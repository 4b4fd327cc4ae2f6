#pragma once
// One frame turned into a weight, or the reason it gives none.

#include <QDateTime>
#include <QString>
#include <optional>

namespace oklavo {

enum class ScaleReadingError {
  emptyFrame,
  noMatch,
  invalidPattern,
  missingGroup,
  invalidNumber,
  decimalSeparatorMismatch,
  fieldOutOfRange,
  // The unit is none the till weighs in (kilograms or grams).
  unknownUnit,
  // Below zero: nothing to weigh (an empty pan after a tare, a drifting scale).
  belowZero,
  // More than the scale can carry: a fault of the scale or of its line.
  overCapacity,
};
QString toString(ScaleReadingError error);

struct ScaleReading {
  // The frame text (Latin-1, untrimmed, without the terminator).
  QString raw;
  QDateTime at;
  std::optional<double> weight;
  std::optional<QString> unit;
  // Whether the scale marked the weight stable; none when the frame carried no
  // status (the stability detector then decides).
  std::optional<bool> stable;
  std::optional<ScaleReadingError> error;

  bool operator==(const ScaleReading&) const = default;
  // Equal weight, unit, stable flag and error; raw text and time are not compared.
  bool sameValueAs(const ScaleReading& other) const {
    return weight == other.weight && unit == other.unit && stable == other.stable && error == other.error;
  }
  QString toString() const;
};

}  // namespace oklavo
