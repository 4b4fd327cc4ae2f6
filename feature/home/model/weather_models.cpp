#include "feature/home/model/weather_models.h"

#include <QHash>
#include <QStringList>
#include <cmath>

#include "core/model/json_read.h"
#include "core/model/text_form.h"
#include "l10n/home_texts_tr.h"

namespace oklavo {

namespace {

Json textOrNull(const std::optional<QString>& value) { return jsonwrite::orNull(value); }

Json numberOrNull(const std::optional<double>& value) { return value ? Json(*value) : Json(); }

}  // namespace

Json WeatherRequest::toJson() const {
  Json out = Json::object();
  out["latitude"] = latitude;
  out["longitude"] = longitude;
  return out;
}

WeatherResult WeatherResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "WeatherResult");
  WeatherResult w;
  w.city = jsonread::optText(json, {"city"});
  w.district = jsonread::optText(json, {"district"});
  w.currentTemperature = jsonread::optNumber(json, {"currentTemperature"});
  w.apparentTemperature = jsonread::optNumber(json, {"apparentTemperature"});
  w.highTemperature = jsonread::optNumber(json, {"highTemperature"});
  w.lowTemperature = jsonread::optNumber(json, {"lowTemperature"});
  w.weather = jsonread::optText(json, {"weather"});
  if (const Json* day = jsonread::firstPresent(json, {"isDay"})) {
    if (!day->is_boolean()) throw JsonReadError(std::string("isDay: expected bool, got ") + day->type_name());
    w.isDay = day->get<bool>();
  }
  return w;
}

Json WeatherResult::toJson() const {
  Json out = Json::object();
  out["city"] = textOrNull(city);
  out["district"] = textOrNull(district);
  out["currentTemperature"] = numberOrNull(currentTemperature);
  out["apparentTemperature"] = numberOrNull(apparentTemperature);
  out["highTemperature"] = numberOrNull(highTemperature);
  out["lowTemperature"] = numberOrNull(lowTemperature);
  out["weather"] = textOrNull(weather);
  out["isDay"] = isDay;
  return out;
}

QString WeatherResult::toString() const {
  return RecordTextForm("WeatherResult")
      .field("city", city)
      .field("district", district)
      .field("currentTemperature", currentTemperature)
      .field("apparentTemperature", apparentTemperature)
      .field("highTemperature", highTemperature)
      .field("lowTemperature", lowTemperature)
      .field("weather", weather)
      .field("isDay", isDay)
      .str();
}

WeatherCondition weatherConditionFromName(const std::optional<QString>& name) {
  using C = WeatherCondition;
  static const QHash<QString, C> names{
      {QStringLiteral("ClearSky"), C::clear},
      {QStringLiteral("MainlyClear"), C::clear},
      {QStringLiteral("PartlyCloudy"), C::partlyCloudy},
      {QStringLiteral("Overcast"), C::overcast},
      {QStringLiteral("Fog"), C::fog},
      {QStringLiteral("DepositingRimeFog"), C::fog},
      {QStringLiteral("LightDrizzle"), C::rain},
      {QStringLiteral("ModerateDrizzle"), C::rain},
      {QStringLiteral("DenseDrizzle"), C::rain},
      {QStringLiteral("LightFreezingDrizzle"), C::rain},
      {QStringLiteral("DenseFreezingDrizzle"), C::rain},
      {QStringLiteral("SlightRain"), C::rain},
      {QStringLiteral("ModerateRain"), C::rain},
      {QStringLiteral("HeavyRain"), C::rain},
      {QStringLiteral("LightFreezingRain"), C::rain},
      {QStringLiteral("HeavyFreezingRain"), C::rain},
      {QStringLiteral("SlightRainShowers"), C::showers},
      {QStringLiteral("ModerateRainShowers"), C::showers},
      {QStringLiteral("ViolentRainShowers"), C::showers},
      {QStringLiteral("SlightSnowFall"), C::snow},
      {QStringLiteral("ModerateSnowFall"), C::snow},
      {QStringLiteral("HeavySnowFall"), C::snow},
      {QStringLiteral("SnowGrains"), C::snow},
      {QStringLiteral("SlightSnowShowers"), C::snow},
      {QStringLiteral("HeavySnowShowers"), C::snow},
      {QStringLiteral("SlightThunderstorm"), C::thunderstorm},
      {QStringLiteral("ThunderstormWithSlightHail"), C::thunderstorm},
      {QStringLiteral("ThunderstormWithHeavyHail"), C::thunderstorm},
  };
  if (!name) return C::overcast;
  return names.value(*name, C::overcast);
}

QString weatherConditionLabel(WeatherCondition condition) {
  switch (condition) {
    case WeatherCondition::clear: return home_texts::weatherClear();
    case WeatherCondition::partlyCloudy: return home_texts::weatherPartlyCloudy();
    case WeatherCondition::overcast: return home_texts::weatherOvercast();
    case WeatherCondition::fog: return home_texts::weatherFog();
    case WeatherCondition::rain: return home_texts::weatherRain();
    case WeatherCondition::showers: return home_texts::weatherShowers();
    case WeatherCondition::snow: return home_texts::weatherSnow();
    case WeatherCondition::thunderstorm: return home_texts::weatherThunderstorm();
  }
  return home_texts::weatherOvercast();
}

QString weatherConditionAnimation(WeatherCondition condition, bool isDay) {
  const char* name = "overcast_day";
  switch (condition) {
    case WeatherCondition::clear: name = isDay ? "clear_day" : "clear_night"; break;
    case WeatherCondition::partlyCloudy: name = isDay ? "partly_cloudy_day" : "partly_cloudy_night"; break;
    case WeatherCondition::overcast: name = isDay ? "overcast_day" : "overcast_night"; break;
    case WeatherCondition::fog: name = isDay ? "fog_day" : "fog_night"; break;
    case WeatherCondition::rain: name = isDay ? "overcast_day_rain" : "overcast_night_rain"; break;
    case WeatherCondition::showers: name = isDay ? "extreme_day_rain" : "extreme_night_rain"; break;
    case WeatherCondition::snow: name = isDay ? "overcast_day_snow" : "overcast_night_snow"; break;
    case WeatherCondition::thunderstorm: name = isDay ? "thunderstorms_day_rain" : "thunderstorms_night_rain"; break;
  }
  return QStringLiteral("assets/weather/%1.json").arg(QLatin1String(name));
}

QString weatherDegree(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) return QStringLiteral("-");
  // std::round rounds halves away from zero; adding 0.0 turns -0 into 0.
  const double rounded = std::round(*value) + 0.0;
  if (std::fabs(rounded) > 1e9) return QStringLiteral("-");
  return QString::number(static_cast<qint64>(rounded));
}

QString weatherLocationText(const std::optional<WeatherResult>& weather) {
  if (!weather) return {};
  QStringList parts;
  for (const std::optional<QString>& part : {weather->district, weather->city}) {
    if (part && !part->isEmpty()) parts << *part;
  }
  return parts.join(QStringLiteral(", "));
}

}  // namespace oklavo
