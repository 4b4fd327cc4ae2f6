#pragma once
// The weather card's state: one holder per card. A load finds the till's
// coordinates, asks the back-end for the weather there and publishes it.
// A weather once shown stays through later failed or location-less loads;
// without one, a failure or a missing location is a state of its own (the
// card then draws nothing). A load while another runs does nothing.

#include <QCoroTask>
#include <QString>
#include <memory>

#include "core/utils/base_cubit.h"
#include "feature/home/model/weather_models.h"

namespace oklavo {

class WeatherService;
class WeatherLocationService;

struct WeatherState {
  enum class Kind { initial, loading, loaded, locationUnavailable, error };
  Kind kind = Kind::initial;
  std::optional<WeatherResult> weather;  // loaded
  QString message;                       // error

  static WeatherState initial() { return {}; }
  static WeatherState loading() { return {.kind = Kind::loading}; }
  static WeatherState loaded(WeatherResult weather) { return {.kind = Kind::loaded, .weather = std::move(weather)}; }
  static WeatherState locationUnavailable() { return {.kind = Kind::locationUnavailable}; }
  static WeatherState error(QString message) { return {.kind = Kind::error, .message = std::move(message)}; }

  // True while the card waits for its first answer (initial or loading).
  bool isPending() const { return kind == Kind::initial || kind == Kind::loading; }
  // "WeatherState.initial()", "WeatherState.loaded(weather: …)", …
  QString toString() const;
  bool operator==(const WeatherState&) const = default;
};

// The waiting state by the name the rest of the till gives it.
inline WeatherState WeatherLoading() { return WeatherState::loading(); }

class WeatherCubit : public BaseCubit<WeatherState> {
 public:
  WeatherCubit(std::shared_ptr<WeatherService> service, std::shared_ptr<WeatherLocationService> location,
               QObject* parent = nullptr);
  QString cubitName() const override { return QStringLiteral("WeatherCubit"); }

  QCoro::Task<void> load();

 private:
  std::shared_ptr<WeatherService> service_;
  std::shared_ptr<WeatherLocationService> location_;
  // True from the start of a load to its end, whatever it emitted.
  bool loading_ = false;
};

}  // namespace oklavo
