/*
 * Turns the scale service's signals into the state that screens show, and converts and prints
 * weights. A status change rebuilds the state and keeps the reading only while connected; a
 * reading first passes the repeat filter, then the throttle, and only then reaches the state. Both
 * paths meet in the cubit's emit.
 */
#include "core/scale/scale_state.h"

#include "core/scale/scale_parser.h"
#include "core/scale/scale_service.h"

namespace oklavo {

// The names are indexed by the enum's value, so their order must follow ScaleConnectionFailure and
// a new reason needs an entry here.
QString toString(ScaleConnectionFailure failure) {
  static const char* const names[] = {"deviceNotFound", "openFailed", "permissionDenied", "noDeviceSelected", "unsupported"};
  return QString::fromLatin1(names[int(failure)]);
}

QString toString(const ScaleConnectionStatus& status) {
  struct Visitor {
    QString operator()(const ScaleDisconnected&) const { return QStringLiteral("ScaleConnectionStatus.disconnected()"); }
    QString operator()(const ScaleConnecting&) const { return QStringLiteral("ScaleConnectionStatus.connecting()"); }
    QString operator()(const ScaleConnected&) const { return QStringLiteral("ScaleConnectionStatus.connected()"); }
    QString operator()(const ScaleReconnecting& s) const {
      return QStringLiteral("ScaleConnectionStatus.reconnecting(attempt: %1)").arg(s.attempt);
    }
    QString operator()(const ScaleFailed& s) const {
      // Both values go into one arg call, which replaces in a single pass, so a "%1" inside the
      // detail text stays as it is.
      return QStringLiteral("ScaleConnectionStatus.failed(reason: %1, detail: %2)")
          .arg(toString(s.reason), s.detail.value_or(QStringLiteral("null")));
    }
  };
  return std::visit(Visitor{}, status);
}

QString ScaleState::toString() const {
  return QStringLiteral("ScaleState(status: %1, deviceRef: %2, reading: %3)")
      .arg(oklavo::toString(status), deviceRef ? deviceRef->toString() : QStringLiteral("null"),
           reading ? reading->toString() : QStringLiteral("null"));
}

// ------------------------------------------------------------ cubit

namespace {
std::optional<ScaleDeviceRef> deviceOf(const ScaleService& service) {
  if (service.connectedProfile()) return service.connectedProfile()->deviceRef;
  if (service.activeProfile()) return service.activeProfile()->deviceRef;
  return std::nullopt;
}
}  // namespace

// The base is built before service_, so the status is read before the pointer is moved from.
ScaleCubit::ScaleCubit(std::shared_ptr<ScaleService> service, TimerSource* timers, QObject* parent)
    : BaseCubit(ScaleState{service->status(), nullptr, std::nullopt}, parent), service_(std::move(service)) {
  throttle_ = std::make_unique<ThrottleLatest<ScaleReading>>(
      [this](const ScaleReading& reading) {
        // Starts from the state at the moment the throttle fires, not when the reading came in, so
        // a status published in between is kept.
        auto next = state();
        next.reading = std::make_shared<const ScaleReading>(reading);
        emit(std::move(next));
      },
      timers);
  statusLink_ = QObject::connect(service_.get(), &ScaleService::statusChanged, this,
                                 [this](const ScaleConnectionStatus& status) { onStatus(status); });
  readingLink_ = QObject::connect(service_.get(), &ScaleService::readingReceived, this,
                                  [this](const ScaleReading& reading) { onReading(reading); });
}

ScaleCubit::~ScaleCubit() {
  QObject::disconnect(statusLink_);
  QObject::disconnect(readingLink_);
}

void ScaleCubit::onStatus(const ScaleConnectionStatus& status) {
  ScaleState next;
  next.status = status;
  next.deviceRef = deviceOf(*service_);
  if (isScaleConnected(status)) {
    next.reading = state().reading;
  } else {
    // The reading goes with the connection, and so does what the repeat
    // filter remembers of it: the first reading after a reconnect shows even
    // when the weight has not changed, and none from before the drop
    // arrives late.
    lastDistinct_.reset();
    throttle_->cancel();
  }
  emit(std::move(next));
}

// Compares with the last reading passed on to the throttle, which may not have been shown yet. The
// memory is updated first, so a run of equal values enters the throttle once.
void ScaleCubit::onReading(const ScaleReading& reading) {
  if (lastDistinct_ && lastDistinct_->sameValueAs(reading)) return;
  lastDistinct_ = reading;
  throttle_->add(reading);
}

void ScaleCubit::onClose() {
  QObject::disconnect(statusLink_);
  QObject::disconnect(readingLink_);
  // A cubit made from a bare state has no throttle.
  if (throttle_) throttle_->cancel();
}

namespace ScaleWeightConverter {

std::optional<double> convert(const ScaleReading& reading, ScaleProductUnit unit) {
  if (!reading.weight || !reading.unit) return std::nullopt;
  const std::optional<double> perKilogram = ScaleParseSupport::unitsPerKilogram(*reading.unit);
  if (!perKilogram) return std::nullopt;
  // Goes through kilograms: at 1000 units per kilogram, a weight of 500 becomes 0.5, then 500
  // again if grams are wanted.
  const double kilograms = *reading.weight / *perKilogram;
  return unit == ScaleProductUnit::kilogram ? kilograms : kilograms * 1000.0;
}

QString format(double value) {
  QString text = QString::number(value, 'f', 3);
  // Zeros are cut only behind a point, so 10 goes from "10.000" to "10" and not to "1".
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  // A tiny negative weight such as -0.0004 rounds to "-0.000" and is trimmed to "-0"; the sign is
  // dropped here.
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

}  // namespace ScaleWeightConverter

}  // namespace oklavo
