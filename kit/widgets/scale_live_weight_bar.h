#pragma once
// The live weight bar: what the scale reads now, shown while the scale is
// connected or reconnecting. It follows a `ScaleCubit` it does not own.

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <memory>

#include "core/scale/scale_state.h"

namespace oklavo {

struct ScaleBarFace {
  bool shown = false;
  QString mainText;
  QString stateText;  // empty: none
  QString color;      // "#RRGGBB"
  bool operator==(const ScaleBarFace&) const = default;
};

// The bar for a scale state: nothing unless connected or reconnecting.
ScaleBarFace scaleBarFace(const ScaleState& state);
// A reading's weight with three decimals, a blank and its unit ("1,500 kg").
QString scaleBarWeightText(double weight, const std::optional<QString>& unit);
// The weight line of a reading: its weight, or "Ağırlık okunamadı" when it
// has none or was refused (a unit the till does not weigh in, below zero,
// over capacity): a refused number is never shown as a weight.
QString scaleReadingWeightText(const ScaleReading& reading);
// The text of a reading error code ("noMatch" -> "Desenle eşleşmedi"); an
// unknown code is shown as it is.
QString scaleReadingErrorText(const ScaleReadingError& error);

class ScaleLiveWeightBarModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the dialog that shows the scale")
  Q_PROPERTY(bool shown READ shown NOTIFY faceChanged)
  Q_PROPERTY(QString mainText READ mainText NOTIFY faceChanged)
  Q_PROPERTY(QString stateText READ stateText NOTIFY faceChanged)
  Q_PROPERTY(QString color READ color NOTIFY faceChanged)
 public:
  explicit ScaleLiveWeightBarModel(QObject* parent = nullptr);
  ~ScaleLiveWeightBarModel() override;

  // Follows `scale` (none: shows nothing).
  void setScale(std::shared_ptr<ScaleCubit> scale);

  bool shown() const { return face_.shown; }
  QString mainText() const { return face_.mainText; }
  QString stateText() const { return face_.stateText; }
  QString color() const { return face_.color; }
  const ScaleBarFace& face() const { return face_; }

  Q_SIGNAL void faceChanged();

 private:
  void refresh();

  std::shared_ptr<ScaleCubit> scale_;
  QMetaObject::Connection subscription_;
  ScaleBarFace face_;
};

}  // namespace oklavo
