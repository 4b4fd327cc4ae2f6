/*
 * Carries the weather request and reply between JSON and structs, and turns a reply into what the
 * card shows. One field table per struct drives its conversions. The reply's condition name
 * becomes a `WeatherCondition`, from which both the label and the animation are chosen. For
 * display, missing or unknown values lead to a substitute text or condition instead of a failure.
 */
#include "feature/home/model/weather_models.h"

#include <QHash>
#include <QStringList>
#include <cmath>

#include "core/model/wire_fields.h"
#include "l10n/home_texts_tr.h"

namespace oklavo {

namespace {

using wire::field;

// Reads the flag strictly: a number 1 or a text "true" throws with the key's name in the message.
// Nothing to read gives nullopt, which is not the same as false: the field then keeps its default
// of true.
struct IsDay : wire::Boolean {
  std::optional<bool> read(const Json& o, const char* k) const {
    const Json* day = basketjson::present(o, k);
    if (!day) return std::nullopt;
    if (!day->is_boolean()) throw JsonReadError(std::string(k) + ": expected bool, got " + day->type_name());
    return day->get<bool>();
  }
};

constexpr auto kRequest = wire::model<WeatherRequest>(
    "WeatherRequest", field("latitude", &WeatherRequest::latitude),
    field("longitude", &WeatherRequest::longitude));
// A member without an entry here would be neither read nor written. The temperatures name
// `anyNumber` so that a whole number such as 12 is accepted as well as 12.5.
constexpr auto kResult = wire::model<WeatherResult>(
    "WeatherResult", field("city", &WeatherResult::city),
    field("district", &WeatherResult::district),
    field("currentTemperature", &WeatherResult::currentTemperature, wire::anyNumber),
    field("apparentTemperature", &WeatherResult::apparentTemperature, wire::anyNumber),
    field("highTemperature", &WeatherResult::highTemperature, wire::anyNumber),
    field("lowTemperature", &WeatherResult::lowTemperature, wire::anyNumber),
    field("weather", &WeatherResult::weather),
    field("isDay", &WeatherResult::isDay, IsDay{}));

}  // namespace

Json WeatherRequest::toJson() const { return kRequest.write(*this); }

WeatherResult WeatherResult::fromJson(const Json& json) { return kResult.read(json); }
Json WeatherResult::toJson() const { return kResult.write(*this); }
QString WeatherResult::toString() const { return kResult.textForm(*this); }

WeatherCondition weatherConditionFromName(const std::optional<QString>& name) {
  using C = WeatherCondition;
  // Built once, on the first call, and shared by later ones. Many names fold into one family:
  // drizzle and freezing rain are both `rain`, while rain showers have a family of their own and
  // snow showers belong to `snow`. A new name needs only an entry here; a new family also needs a
  // case in the label and animation switches below.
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
  // The lookup is exact, so "clearsky" is not found and gives `overcast`, just like a missing
  // name.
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
  // Reached only by a value outside the enumerators; it gives the same family that unknown names
  // get.
  return home_texts::weatherOvercast();
}

QString weatherConditionAnimation(WeatherCondition condition, bool isDay) {
  // The starting value covers a condition without a case below, so the path always names an
  // animation.
  const char* name = "overcast_day";
  switch (condition) {
    case WeatherCondition::clear: name = isDay ? "clear_day" : "clear_night"; break;
    case WeatherCondition::partlyCloudy: name = isDay ? "partly_cloudy_day" : "partly_cloudy_night"; break;
    case WeatherCondition::overcast: name = isDay ? "overcast_day" : "overcast_night"; break;
    case WeatherCondition::fog: name = isDay ? "fog_day" : "fog_night"; break;
    // Rain borrows the overcast drawing with rain, and showers the heavier "extreme" one; the
    // names must match the asset files.
    case WeatherCondition::rain: name = isDay ? "overcast_day_rain" : "overcast_night_rain"; break;
    case WeatherCondition::showers: name = isDay ? "extreme_day_rain" : "extreme_night_rain"; break;
    case WeatherCondition::snow: name = isDay ? "overcast_day_snow" : "overcast_night_snow"; break;
    case WeatherCondition::thunderstorm: name = isDay ? "thunderstorms_day_rain" : "thunderstorms_night_rain"; break;
  }
  return QStringLiteral("assets/weather/%1.json").arg(QLatin1String(name));
}

QString weatherDegree(const std::optional<double>& value) {
  // NaN and infinity are caught here because neither could be converted to an integer below.
  if (!value || !std::isfinite(*value)) return QStringLiteral("-");
  // std::round rounds halves away from zero; adding 0.0 turns -0 into 0.
  const double rounded = std::round(*value) + 0.0;
  // Bounds the value before the cast, as converting a double beyond the range of qint64 is
  // undefined. Exactly 1e9 still passes.
  if (std::fabs(rounded) > 1e9) return QStringLiteral("-");
  // The integer form prints every digit, whereas the default text of a double would turn 1234567
  // into "1.23457e+06".
  return QString::number(static_cast<qint64>(rounded));
}

// District "Kadıköy" and city "İstanbul" give "Kadıköy, İstanbul". With only one of them the
// separator disappears, and with neither, or without a weather, the text is empty.
QString weatherLocationText(const std::optional<WeatherResult>& weather) {
  if (!weather) return {};
  QStringList parts;
  for (const std::optional<QString>& part : {weather->district, weather->city}) {
    if (part && !part->isEmpty()) parts << *part;
  }
  return parts.join(QStringLiteral(", "));
}

}  // namespace oklavo
