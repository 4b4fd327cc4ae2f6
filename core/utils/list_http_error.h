#pragma once
// The user message of a failed list call (VAT rates, units): the first
// "meta.messages[0].message" of a JSON reply body (lower-case keys only;
// "Bir hata oluştu" for a null message), else a text by failure kind.

#include <QString>

#include "core/http/http_types.h"

namespace oklavo {

QString listHttpErrorMessage(const http::HttpFailure& failure);

}  // namespace oklavo
