/*
 * Answers weather requests from a station object whose readings the tests can set. A request
 * passes the sign-in check and then the coordinate check before the nearest town is looked up; the
 * readings are the same for every place, and only the city and district depend on the position.
 * The returned station is the one the route reads, so changes to it show in the next answer.
 */
#include "testing/backend/weather_endpoints.h"

#include <QDateTime>
#include <cmath>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

// The till's own token (what a till sends to a sales-point path) or a
// user's.
bool isSignedIn(BackendServer& server, const SimRequest& request) {
  const std::optional<QString> token = SimSessions::bearer(request);
  if (!token) return false;
  SimSessions& sessions = SimSessions::of(server);
  return sessions.isTillToken(*token) || sessions.userOfToken(*token).has_value();
}

std::optional<double> coordinate(const Json& body, const char* key, double limit) {
  if (!body.contains(key) || !body[key].is_number()) return std::nullopt;
  const double value = body[key].get<double>();
  if (!std::isfinite(value) || value < -limit || value > limit) return std::nullopt;
  return value;
}

// Great-circle distance in kilometres.
double distanceKm(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRad = M_PI / 180.0;
  const double dLat = (lat2 - lat1) * kRad;
  const double dLon = (lon2 - lon1) * kRad;
  // The haversine term, from 0 for the same point to 1 for opposite points. At 1 the result below
  // is 6371 * 2 * pi/2, about 20015 km.
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
  return 6371.0 * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

}  // namespace

std::shared_ptr<SimWeatherStation> registerWeatherEndpoints(BackendServer& server) {
  auto station = std::make_shared<SimWeatherStation>();
  BackendServer* srv = &server;
  server.route(QStringLiteral("POST"), QStringLiteral("/App/SalesPoint/GetWeather"),
               [srv, station](const SimRequest& request) {
                 if (!isSignedIn(*srv, request)) {
                   return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401,
                                               QStringLiteral("Oturum bulunamadı."));
                 }
                 const Json body = request.json.value_or(Json());
                 const std::optional<double> latitude =
                     body.is_object() ? coordinate(body, "latitude", 90.0) : std::nullopt;
                 const std::optional<double> longitude =
                     body.is_object() ? coordinate(body, "longitude", 180.0) : std::nullopt;
                 if (!latitude || !longitude) {
                   return SimResponse::refusal(QStringLiteral("Error.ValidationError"), 400,
                                               QStringLiteral("Geçersiz konum."));
                 }
                 const SimWeatherStation::Town* nearest = nullptr;
                 // Starting at 50 makes this the search radius as well: a town farther away is
                 // never chosen. With towns at 30, 12 and 20 km, best goes from 50 to 30 to 12 and
                 // the third is passed over. At equal distance the later town wins.
                 double best = 50.0;
                 for (const SimWeatherStation::Town& town : station->towns) {
                   const double d = distanceKm(*latitude, *longitude, town.latitude, town.longitude);
                   if (d <= best) {
                     best = d;
                     nearest = &town;
                   }
                 }
                 const int hour = QTime::currentTime().hour();
                 Json result = Json::object();
                 // With no town in range both names are null, yet the request still succeeds with
                 // the readings.
                 result["city"] = nearest ? toJson(nearest->city) : Json();
                 result["district"] = nearest ? toJson(nearest->district) : Json();
                 result["currentTemperature"] = station->currentTemperature;
                 result["apparentTemperature"] = station->apparentTemperature;
                 result["highTemperature"] = station->highTemperature;
                 result["lowTemperature"] = station->lowTemperature;
                 result["weather"] = toJson(station->weather);
                 // A value set on the station wins over the local clock. Without one, day runs
                 // from 06:00 to 19:59, and 20:00 is night.
                 result["isDay"] = station->isDay.value_or(hour >= 6 && hour < 20);
                 // Refused requests have returned before this point, so only answered ones are
                 // counted.
                 ++station->served;
                 return SimResponse::envelope(std::move(result));
               });
  return station;
}

}  // namespace oklavo::sim
