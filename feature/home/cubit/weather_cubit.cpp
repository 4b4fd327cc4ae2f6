/*
 * Runs the weather card's load as a coroutine: coordinates first, then the weather for them, then
 * at most one final state. The holder may be destroyed while either call is awaited, so the steps
 * in between work on locals and the holder is touched again only after a check at the end.
 * `loading_` spans the whole run and keeps loads from overlapping.
 */
#include "feature/home/cubit/weather_cubit.h"

#include <QPointer>

#include "core/http/http_types.h"
#include "core/utils/api_error_handler.h"
#include "feature/home/service/weather_service.h"
#include "feature/home/util/weather_location_service.h"

namespace oklavo {

QString WeatherState::toString() const {
  switch (kind) {
    case Kind::initial: return QStringLiteral("WeatherState.initial()");
    case Kind::loading: return QStringLiteral("WeatherState.loading()");
    case Kind::locationUnavailable: return QStringLiteral("WeatherState.locationUnavailable()");
    case Kind::loaded:
      return QStringLiteral("WeatherState.loaded(weather: %1)").arg(weather ? weather->toString() : QStringLiteral("null"));
    case Kind::error: return QStringLiteral("WeatherState.error(message: %1)").arg(message);
  }
  return {};
}

WeatherCubit::WeatherCubit(std::shared_ptr<WeatherService> service, std::shared_ptr<WeatherLocationService> location,
                           QObject* parent)
    : BaseCubit(WeatherState::initial(), parent), service_(std::move(service)), location_(std::move(location)) {}

QCoro::Task<void> WeatherCubit::load() {
  // A closed holder's state no longer moves: a load then could never end.
  if (loading_ || isClosed()) co_return;
  // Set before the first co_await, so that a call arriving during the suspension is turned away by
  // the check above.
  loading_ = true;
  QPointer<WeatherCubit> self(this);
  // Read before the loading state goes out, since that would replace the kind tested here.
  const bool hadWeather = state().kind == WeatherState::Kind::loaded;
  if (!hadWeather) emit(WeatherLoading());
  // These copies live in the coroutine and keep both services alive even if the holder goes away
  // during an await.
  std::shared_ptr<WeatherService> service = service_;
  std::shared_ptr<WeatherLocationService> location = location_;

  // Left empty, it means the state on show stays, as when a refresh fails over a loaded weather.
  std::optional<WeatherState> next;
  std::optional<WeatherCoordinates> coordinates;
  try {
    coordinates = co_await location->currentCoordinates();
  } catch (const std::exception&) {
    // A lookup that throws is handled like one that found no coordinates.
    coordinates.reset();
  }
  if (!coordinates) {
    if (!hadWeather) next = WeatherState::locationUnavailable();
  } else {
    try {
      const ApiResult<WeatherResult> reply =
          co_await service->getWeather(WeatherRequest{coordinates->latitude, coordinates->longitude});
      if (reply.isSuccess()) {
        next = WeatherState::loaded(*reply.result);
      } else if (!hadWeather) {
        next = WeatherState::error(ApiErrorHandler::getErrorMessage(reply));
      }
    } catch (const http::HttpFailure& failure) {
      const QString message = ApiErrorHandler::handleHttpError<WeatherResult>(failure, &WeatherResult::fromJson);
      if (!hadWeather) next = WeatherState::error(message);
    } catch (const std::exception&) {
      // An unreadable reply (not an object, a field of the wrong kind) is a
      // failure like any other: the card must not wait for ever.
      const QString message = ApiErrorHandler::getErrorMessage(ApiResult<WeatherResult>{});
      if (!hadWeather) next = WeatherState::error(message);
    }
  }
  if (!self) co_return;
  // Cleared before the emit, so a listener that answers the new state with another load is not
  // refused.
  self->loading_ = false;
  if (next) self->emit(std::move(*next));
}

}  // namespace oklavo
