#pragma once
// Where the till stands, for the weather card: the coordinates from the
// platform's position source (Qt Positioning), or none.
//
// One instance for the process. Each `currentCoordinates` asks a fresh
// source: none when the device has no source (no location service); the
// source's last known position when it has one; otherwise one update at low
// accuracy within 15 seconds. A refusal of the location permission (the
// source's access error), any other error of the source and the time limit
// running out all give none.
//
// The platform source is Qt's default one, or, when OKLAVO_POSITION_NMEA
// names a file of NMEA sentences, those sentences replayed (how a machine
// without a location service tries the card out).

#include <QCoroTask>
#include <functional>
#include <optional>

#include "core/utils/clock.h"

class QGeoPositionInfoSource;
class QObject;

namespace oklavo {

struct WeatherCoordinates {
  double latitude = 0.0;
  double longitude = 0.0;
  bool operator==(const WeatherCoordinates&) const = default;
};

class WeatherLocationService {
 public:
  // Makes a position source owned by `parent`, or returns null when the
  // device offers none.
  using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

  static constexpr qint64 kPositionTimeLimitMs = 15000;

  // The time limit runs on `timers` (the process default when null).
  explicit WeatherLocationService(SourceFactory sourceFactory, TimerSource* timers = nullptr);
  virtual ~WeatherLocationService() = default;

  // The source of the running program (see above).
  static SourceFactory platformSource();

  virtual QCoro::Task<std::optional<WeatherCoordinates>> currentCoordinates();

 private:
  SourceFactory sourceFactory_;
  TimerSource* timers_;
};

}  // namespace oklavo
