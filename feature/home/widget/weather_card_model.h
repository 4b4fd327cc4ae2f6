#pragma once
// The weather card's host: it takes its own weather holder from the service
// registry, loads at once and again every 30 minutes, and hands the layouts
// what to draw. `pending` holds while the first answer is awaited (the
// placeholders show), `loaded` once a weather is there; after a failure or
// without a location both are false and the card draws nothing.

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "core/utils/clock.h"

namespace oklavo {

class WeatherCubit;

class WeatherCardModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool pending READ pending NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  // "Kadıköy, İstanbul"; empty without a weather or without names.
  Q_PROPERTY(QString locationText READ locationText NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  // "21°C", "/ 12°C", "Hissedilen 7°".
  Q_PROPERTY(QString currentText READ currentText NOTIFY changed)
  Q_PROPERTY(QString lowText READ lowText NOTIFY changed)
  Q_PROPERTY(QString feltText READ feltText NOTIFY changed)
  // The looping animation of the condition, day or night.
  Q_PROPERTY(QUrl animation READ animation NOTIFY changed)
  // The holder's state in its text form (for logs and tests).
  Q_PROPERTY(QString stateText READ stateText NOTIFY changed)

 public:
  static constexpr qint64 kReloadIntervalMs = 1800 * 1000;

  // The registry's holder and the process default timers.
  explicit WeatherCardModel(QObject* parent = nullptr);
  WeatherCardModel(std::shared_ptr<WeatherCubit> cubit, TimerSource& timers, QObject* parent = nullptr);
  ~WeatherCardModel() override;

  bool pending() const;
  bool loaded() const;
  QString locationText() const;
  QString label() const;
  QString currentText() const;
  QString lowText() const;
  QString feltText() const;
  QUrl animation() const;
  QString stateText() const;

  Q_SIGNAL void changed();

 private:
  void reload();

  std::shared_ptr<WeatherCubit> cubit_;
  TimerHandle reloads_;
};

}  // namespace oklavo
