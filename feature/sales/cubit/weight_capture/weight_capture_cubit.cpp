/*
 * Turns the readings of a ScaleCubit into the weight text and phase of a quantity dialog. Every
 * state change of the scale enters through onScaleState, which first brings scaleConnected up to
 * date and then passes the reading to offer, where it may change the weight and lock it. offer and
 * reweigh share lastOffered_, which decides whether a reading counts as new. Typed text bypasses
 * the scale and ends the tracking until reweigh. The free functions at the end build the cubit
 * only for kilogram and gram units.
 */
#include "feature/sales/cubit/weight_capture/weight_capture_cubit.h"

#include "core/config/locator.h"
#include "feature/sales/util/weight_dialog_policy.h"

namespace oklavo {

QString toString(WeightCapturePhase phase) {
  static const char* const names[] = {"tracking", "locked", "manual"};
  // The phase's number is the index, so the names must stay in the order of the enumerators.
  return QStringLiteral("WeightCapturePhase.") + QLatin1String(names[int(phase)]);
}

bool WeightCaptureState::canAdd() const {
  // Without a scale the text is not checked here at all, so even an empty weight passes.
  if (!scaleConnected) return true;
  if (phase == WeightCapturePhase::tracking) return false;
  bool ok = false;
  const double value = QString(weight).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  return ok && value > 0.0;
}

QString toString(const WeightCaptureState& state) {
  return QStringLiteral("WeightCaptureState(scaleConnected: %1, phase: %2, weight: %3)")
      .arg(state.scaleConnected ? QStringLiteral("true") : QStringLiteral("false"), toString(state.phase), state.weight);
}

// The base class is initialised before scale_, so the scale's status is read before the pointer is
// moved away. `scale` must not be null.
WeightCaptureCubit::WeightCaptureCubit(std::shared_ptr<ScaleCubit> scale, ScaleProductUnit unit, QObject* parent)
    : BaseCubit(WeightCaptureState{isScaleConnected(scale->state().status), WeightCapturePhase::tracking, QStringLiteral("0")},
                parent),
      scale_(std::move(scale)),
      unit_(unit) {
  subscription_ = QObject::connect(scale_.get(), &CubitCore::stateChanged, this, [this] { onScaleState(); });
  // The signal reports only later changes, so the reading the scale already holds is offered by
  // hand.
  offer(scale_->state().reading);
}

WeightCaptureCubit::~WeightCaptureCubit() { QObject::disconnect(subscription_); }

void WeightCaptureCubit::onClose() { QObject::disconnect(subscription_); }

void WeightCaptureCubit::onScaleState() {
  const ScaleState& scaleState = scale_->state();
  const bool connected = isScaleConnected(scaleState.status);
  if (connected != state().scaleConnected) {
    auto next = state();
    next.scaleConnected = connected;
    emit(std::move(next));
  }
  // This must follow the emit above, because offer looks at scaleConnected in the published state.
  if (connected) offer(scaleState.reading);
}

void WeightCaptureCubit::offer(const std::shared_ptr<const ScaleReading>& reading) {
  if (!reading || reading == lastOffered_) return;
  // Remembered before the checks below, so a reading that arrives while the weight is locked or
  // typed is used up and not taken later. Readings are compared by pointer: a new object with the
  // same weight counts as new.
  lastOffered_ = reading;
  if (!state().scaleConnected || state().phase != WeightCapturePhase::tracking) return;
  if (reading->error || !reading->weight) return;
  const auto value = ScaleWeightConverter::convert(*reading, unit_);
  if (!value) return;
  auto next = state();
  next.weight = *value > 0.0 ? ScaleWeightConverter::format(*value) : QStringLiteral("0");
  // A reading without a stability flag counts as unstable, and zero never locks, even when it is
  // stable.
  next.phase = (*value > 0.0 && reading->stable.value_or(false)) ? WeightCapturePhase::locked : WeightCapturePhase::tracking;
  emit(std::move(next));
}

void WeightCaptureCubit::reweigh() {
  if (!state().scaleConnected) return;
  // Without this, offer would drop the reading the scale still holds as already seen, and the
  // weight would stay "0" until another one arrives.
  lastOffered_.reset();
  auto next = state();
  next.phase = WeightCapturePhase::tracking;
  next.weight = QStringLiteral("0");
  emit(std::move(next));
  offer(scale_->state().reading);
}

void WeightCaptureCubit::onManualInput(const QString& text) {
  auto next = state();
  // Leaving the tracking phase keeps later readings from overwriting the typed text.
  if (next.scaleConnected) next.phase = WeightCapturePhase::manual;
  next.weight = text;
  emit(std::move(next));
}

std::unique_ptr<WeightCaptureCubit> weightCaptureForUnit(const std::optional<QString>& unitName,
                                                         std::shared_ptr<ScaleCubit> scale) {
  const auto unit = WeightDialogPolicy::classify(unitName);
  if (!unit || !isScaleUnit(*unit) || !scale) return nullptr;
  return std::make_unique<WeightCaptureCubit>(
      std::move(scale), *unit == MeasuredUnit::kilogram ? ScaleProductUnit::kilogram : ScaleProductUnit::gram);
}

std::unique_ptr<WeightCaptureCubit> weightCaptureForUnit(const std::optional<QString>& unitName) {
  auto& registry = Locator::instance();
  if (!registry.isRegistered<ScaleCubit>()) return nullptr;
  return weightCaptureForUnit(unitName, registry.get<ScaleCubit>());
}

}  // namespace oklavo
