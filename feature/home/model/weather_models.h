#pragma once
// The weather at the till's location, as the back-end answers it
// (POST /App/SalesPoint/GetWeather), and the condition families the card
// draws.
//
// Reading rules of `WeatherResult`: camelCase keys only; a missing key or
// null takes the default (absent, and `isDay` true); a number field takes any
// JSON number; a value of another JSON type throws `JsonReadError`, so the
// whole reply is unreadable.

#include <QString>
#include <optional>

#include "core/utils/json_fwd.h"

namespace oklavo {

struct WeatherRequest {
  double latitude = 0.0;
  double longitude = 0.0;

  // {"latitude", "longitude"}
  Json toJson() const;
  bool operator==(const WeatherRequest&) const = default;
};

struct WeatherResult {
  std::optional<QString> city;
  std::optional<QString> district;
  std::optional<double> currentTemperature;   // °C
  std::optional<double> apparentTemperature;  // °C, the felt temperature
  std::optional<double> highTemperature;      // °C, kept, not shown
  std::optional<double> lowTemperature;       // °C
  std::optional<QString> weather;             // the condition's name
  bool isDay = true;

  static WeatherResult fromJson(const Json& json);
  // All eight keys in the order of the fields, nulls included.
  Json toJson() const;
  QString toString() const;
  bool operator==(const WeatherResult&) const = default;
};

enum class WeatherCondition { clear, partlyCloudy, overcast, fog, rain, showers, snow, thunderstorm };

// The condition of a weather name (matched exactly, with case); an unknown
// or missing name is `overcast`.
WeatherCondition weatherConditionFromName(const std::optional<QString>& name);
// "Açık", "Parçalı bulutlu", …
QString weatherConditionLabel(WeatherCondition condition);
// The animation asset, "assets/weather/<name>.json", for day or night.
QString weatherConditionAnimation(WeatherCondition condition, bool isDay);

// The degree text of a temperature: "-" without one, otherwise the value
// rounded to the nearest integer, halves away from zero (12.5 -> "13",
// -2.5 -> "-3", -0.4 -> "0").
QString weatherDegree(const std::optional<double>& value);

// The location line: the district and the city, absent and empty ones left
// out, joined by ", ".
QString weatherLocationText(const std::optional<WeatherResult>& weather);

}  // namespace oklavo
