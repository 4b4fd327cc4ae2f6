#pragma once
// What the screens see of the weighing scale: the connection status and the
// latest parsed reading, held by `ScaleCubit`. The scale service (transports,
// framing, parsing, stability) feeds it; a till without a scale service has no
// `ScaleCubit` registered.

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "core/utils/base_cubit.h"

namespace oklavo {

struct ScaleDisconnected {
  bool operator==(const ScaleDisconnected&) const = default;
};
struct ScaleConnecting {
  bool operator==(const ScaleConnecting&) const = default;
};
struct ScaleConnected {
  bool operator==(const ScaleConnected&) const = default;
};
struct ScaleReconnecting {
  int attempt = 0;
  bool operator==(const ScaleReconnecting&) const = default;
};
struct ScaleFailed {
  QString reason;
  QString detail;
  bool operator==(const ScaleFailed&) const = default;
};
using ScaleConnectionStatus = std::variant<ScaleDisconnected, ScaleConnecting, ScaleConnected, ScaleReconnecting, ScaleFailed>;

inline bool isScaleConnected(const ScaleConnectionStatus& status) { return std::holds_alternative<ScaleConnected>(status); }

// Why a frame did not give a weight.
struct ScaleReadingError {
  QString code;
  QString detail;
  bool operator==(const ScaleReadingError&) const = default;
};

// One parsed reading, as the scale sent it.
struct ScaleReading {
  QString raw;
  QDateTime at;
  std::optional<double> weight;
  std::optional<QString> unit;
  std::optional<bool> stable;
  std::optional<ScaleReadingError> error;

  bool operator==(const ScaleReading&) const = default;
};

// The unit a weighed product is sold in.
enum class ScaleProductUnit { gram, kilogram };

struct ScaleState {
  ScaleConnectionStatus status = ScaleDisconnected{};
  // Shared, so that a listener can tell the very reading it saw last.
  std::shared_ptr<const ScaleReading> reading;

  bool operator==(const ScaleState& other) const {
    if (!(status == other.status)) return false;
    if (reading == other.reading) return true;
    return reading && other.reading && *reading == *other.reading;
  }
};

// The scale's state holder. The scale service publishes through `publish`.
class ScaleCubit : public BaseCubit<ScaleState> {
 public:
  explicit ScaleCubit(ScaleState initial = {}, QObject* parent = nullptr) : BaseCubit(std::move(initial), parent) {}
  QString cubitName() const override { return QStringLiteral("ScaleCubit"); }

  void publish(ScaleState next) { emit(std::move(next)); }
};

namespace ScaleWeightConverter {
// The reading's weight in the product's unit: the reading's unit, trimmed and
// lower-cased, must be "kg"/"kilogram" or "g"/"gr"/"gr."/"gram"; anything
// else, or no unit or weight, gives none.
std::optional<double> convert(const ScaleReading& reading, ScaleProductUnit unit);
// Three decimals with "." as point, then trailing zeros and a trailing point
// removed: 1.5 gives "1.5", 2.0 gives "2", 0.0004 gives "0".
QString format(double value);
}  // namespace ScaleWeightConverter

}  // namespace oklavo
