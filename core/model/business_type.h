#pragma once
// The kind of business a sales point runs, as the sign-in reply names it.

#include <QString>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

enum class BusinessType { basic, retail, restaurant, service, kiosk };

// "Basic", "Retail", "Restaurant", "Service", "Kiosk": the back-end's name,
// also what the stored sign-in reply writes back.
QString wireName(BusinessType type);
// None for a value that is not a text; otherwise the member whose wire name
// equals the trimmed text, both lower-cased; none when no member matches.
std::optional<BusinessType> businessTypeTryParse(const Json& value);
// "BusinessType.restaurant".
QString toString(BusinessType type);

}  // namespace oklavo
