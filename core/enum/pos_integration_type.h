#pragma once
// How card payments are taken at this sales point. Stored by member name
// ("tesvo", "pavo", "kpay"); tesvo (the partner payment app) is the default.

#include <QString>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

enum class PosIntegrationType { tesvo, pavo, kpay };

// "tesvo" / "pavo" / "kpay".
QString memberName(PosIntegrationType type);
// The back-end's value of any kind: the integer 2 (or a number that is 2
// once its fraction is dropped) is pavo, 3 kpay, any other number tesvo;
// every other value goes through `posIntegrationTypeFromString` of its text
// form. Never fails.
PosIntegrationType posIntegrationTypeFromBackend(const Json& value);
// Trimmed and lower-cased: "2" or "pavo" is pavo, "3" or "kpay" kpay,
// anything else (none included) tesvo.
PosIntegrationType posIntegrationTypeFromString(const std::optional<QString>& text);
// "PosIntegrationType.tesvo".
QString toString(PosIntegrationType type);

}  // namespace oklavo
