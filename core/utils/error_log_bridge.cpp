/*
 * Writes a helper's error line as a Qt warning, with a non-empty stack on the next line.
 */
#include "core/utils/error_log_bridge.h"

#include <QtDebug>

namespace oklavo::detail {

void logHelperError(const QString& line, const std::optional<QString>& stack) {
  if (stack && !stack->isEmpty()) {
    qWarning().noquote() << line << '\n' << *stack;
  } else {
    qWarning().noquote() << line;
  }
}

}  // namespace oklavo::detail
