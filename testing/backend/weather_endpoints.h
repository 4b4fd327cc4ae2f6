#pragma once
// The home screen's weather in the simulated back-end:
//   POST /App/SalesPoint/GetWeather  {"latitude", "longitude"} -> result
//        {city, district, currentTemperature, apparentTemperature,
//         highTemperature, lowTemperature, weather, isDay} (camelCase)
// Needs a till or user token this back-end issued (401 otherwise; a till
// sends its own token to a sales-point path) and a body whose
// latitude (-90 to 90) and longitude (-180 to 180) are numbers (400
// "Error.ValidationError" otherwise). The place names are those of the
// nearest town of `SimWeatherStation::towns` within 50 km, null farther
// away; the reading is the station's current one, and `isDay` holds from
// 06:00 to 19:59 of the back-end's local time unless the station fixes it.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "testing/backend/sim_http.h"

namespace oklavo::sim {

class BackendServer;

struct SimWeatherStation {
  struct Town {
    QString city;
    QString district;
    double latitude;
    double longitude;
  };
  std::vector<Town> towns{
      {QStringLiteral("İstanbul"), QStringLiteral("Kadıköy"), 40.9900, 29.0290},
      {QStringLiteral("İstanbul"), QStringLiteral("Beşiktaş"), 41.0430, 29.0070},
      {QStringLiteral("Ankara"), QStringLiteral("Çankaya"), 39.9180, 32.8620},
      {QStringLiteral("İzmir"), QStringLiteral("Konak"), 38.4190, 27.1290},
  };
  // The current reading; a test may change it.
  double currentTemperature = 21.5;
  double apparentTemperature = 19.2;
  double highTemperature = 24.0;
  double lowTemperature = 12.4;
  QString weather = QStringLiteral("PartlyCloudy");
  std::optional<bool> isDay;
  // How many readings were served.
  int served = 0;
};

std::shared_ptr<SimWeatherStation> registerWeatherEndpoints(BackendServer& server);

}  // namespace oklavo::sim
