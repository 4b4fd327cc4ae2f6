#pragma once
// Error lines of the small shared helpers (guarded actions, address opener)
// go through this one function on their way to the project log.

#include <QString>
#include <optional>

namespace oklavo::detail {

void logHelperError(const QString& line, const std::optional<QString>& stack = std::nullopt);

}  // namespace oklavo::detail
