#pragma once
// What the screens see of the weighing scale: the connection status, the
// device in use and the latest reading, held by `ScaleCubit`, which follows
// the scale service. Repeated readings are dropped and at most one reading
// per 100 ms reaches the state.

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "core/scale/scale_profile.h"
#include "core/scale/scale_reading.h"
#include "core/scale/scale_stream_throttle.h"
#include "core/utils/base_cubit.h"

namespace oklavo {

class ScaleService;

enum class ScaleConnectionFailure { deviceNotFound, openFailed, permissionDenied, noDeviceSelected, unsupported };
QString toString(ScaleConnectionFailure failure);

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
  int attempt = 1;
  bool operator==(const ScaleReconnecting&) const = default;
};
struct ScaleFailed {
  ScaleConnectionFailure reason = ScaleConnectionFailure::openFailed;
  std::optional<QString> detail;
  bool operator==(const ScaleFailed&) const = default;
};
using ScaleConnectionStatus = std::variant<ScaleDisconnected, ScaleConnecting, ScaleConnected, ScaleReconnecting, ScaleFailed>;

inline bool isScaleConnected(const ScaleConnectionStatus& status) { return std::holds_alternative<ScaleConnected>(status); }
// "ScaleConnectionStatus.connected()", "ScaleConnectionStatus.reconnecting(attempt: 2)", …
QString toString(const ScaleConnectionStatus& status);

// The unit a weighed product is sold in.
enum class ScaleProductUnit { gram, kilogram };

struct ScaleState {
  ScaleConnectionStatus status = ScaleDisconnected{};
  // Shared, so that a listener can tell the very reading it saw last.
  std::shared_ptr<const ScaleReading> reading;
  // The device of the service's connected profile, else of its active one.
  std::optional<ScaleDeviceRef> deviceRef;

  bool operator==(const ScaleState& other) const {
    if (!(status == other.status) || !(deviceRef == other.deviceRef)) return false;
    if (reading == other.reading) return true;
    return reading && other.reading && *reading == *other.reading;
  }
  QString toString() const;
};

class ScaleCubit : public BaseCubit<ScaleState> {
 public:
  // A holder that only `publish` moves (screens' tests).
  explicit ScaleCubit(ScaleState initial = {}, QObject* parent = nullptr) : BaseCubit(std::move(initial), parent) {}
  // Follows the service: its status at once, its readings thinned.
  explicit ScaleCubit(std::shared_ptr<ScaleService> service, TimerSource* timers = nullptr, QObject* parent = nullptr);
  ~ScaleCubit() override;
  QString cubitName() const override { return QStringLiteral("ScaleCubit"); }

  void publish(ScaleState next) { emit(std::move(next)); }

 protected:
  void onClose() override;

 private:
  void onStatus(const ScaleConnectionStatus& status);
  void onReading(const ScaleReading& reading);

  std::shared_ptr<ScaleService> service_;
  std::unique_ptr<ThrottleLatest<ScaleReading>> throttle_;
  std::optional<ScaleReading> lastDistinct_;
  QMetaObject::Connection statusLink_;
  QMetaObject::Connection readingLink_;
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
