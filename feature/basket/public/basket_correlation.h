#pragma once
// The correlation id of the current basket, which the requests and the
// payment records of a sale carry.

#include <QString>
#include <optional>

namespace oklavo::basket_module {

// The current basket's correlation id; none while the basket holder is not
// built (or not registered, during a reset).
std::optional<QString> currentCorrelationId();

}  // namespace oklavo::basket_module
