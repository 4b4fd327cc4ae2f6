#pragma once
// The quantity dialog of a gram or kilogram product while a scale is
// connected: the weight follows the scale until a stable reading above zero
// locks it; the cashier can weigh again or type the weight.

#include <QMetaObject>
#include <memory>
#include <optional>

#include "core/scale/scale_state.h"
#include "core/utils/base_cubit.h"

namespace oklavo {

enum class WeightCapturePhase { tracking, locked, manual };
// "WeightCapturePhase.locked".
QString toString(WeightCapturePhase phase);

struct WeightCaptureState {
  bool scaleConnected = false;
  WeightCapturePhase phase = WeightCapturePhase::tracking;
  // The quantity in the product's unit, as the dialog shows it.
  QString weight = QStringLiteral("0");

  bool operator==(const WeightCaptureState&) const = default;
  // Always without a scale; with one, not while tracking, else only for a
  // weight above 0.
  bool canAdd() const;
};

QString toString(const WeightCaptureState& state);

class WeightCaptureCubit : public BaseCubit<WeightCaptureState> {
 public:
  WeightCaptureCubit(std::shared_ptr<ScaleCubit> scale, ScaleProductUnit unit, QObject* parent = nullptr);
  ~WeightCaptureCubit() override;

  QString cubitName() const override { return QStringLiteral("WeightCaptureCubit"); }

  // Forgets the taken weight and follows the scale again.
  void reweigh();
  // The dialog's text after the cashier typed.
  void onManualInput(const QString& text);

 protected:
  void onClose() override;

 private:
  void onScaleState();
  void offer(const std::shared_ptr<const ScaleReading>& reading);

  std::shared_ptr<ScaleCubit> scale_;
  ScaleProductUnit unit_;
  QMetaObject::Connection subscription_;
  std::shared_ptr<const ScaleReading> lastOffered_;
};

// The weight capture of the quantity dialog: only for a product sold by the
// gram or the kilogram while a scale exists (`scale` is the registry's
// `ScaleCubit`, none where the till has no scale service); none otherwise.
std::unique_ptr<WeightCaptureCubit> weightCaptureForUnit(const std::optional<QString>& unitName,
                                                         std::shared_ptr<ScaleCubit> scale);
// The same with the registry's scale, when one is registered.
std::unique_ptr<WeightCaptureCubit> weightCaptureForUnit(const std::optional<QString>& unitName);

}  // namespace oklavo
