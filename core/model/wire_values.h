#pragma once
// Readers of wire values that the screens show or the till charges, on top of
// the shared readers (`jsonread`, `basketjson`):
//  - names (products, units, customers, users) lose the bidirectional
//    embedding, override and isolate controls, so no name can show reversed
//    or reorder the text around it;
//  - amounts (prices, quantities, line totals) must be finite and not
//    negative: anything else makes the reply malformed (`JsonReadError`).

#include <QString>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

QString withoutBidiControls(QString text);

namespace jsonread {
// `optText`, without bidirectional controls.
std::optional<QString> optName(const Json& object, Keys keys);
}  // namespace jsonread

namespace basketjson {
// `text`, without bidirectional controls.
std::optional<QString> displayName(const Json& object, const char* key);
// `number`, finite.
std::optional<double> finiteNumber(const Json& object, const char* key);
// `number`, finite and not negative.
std::optional<double> amount(const Json& object, const char* key);
}  // namespace basketjson

}  // namespace oklavo
