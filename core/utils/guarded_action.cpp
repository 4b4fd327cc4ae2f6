#include "core/utils/guarded_action.h"

#include <exception>
#include <stdexcept>

#include "core/utils/project_logger.h"
#include "core/utils/exception_text.h"

namespace oklavo {

namespace {

void logFailure(const QString& label) {
  ProjectLogger::error(lcErrors(), QStringLiteral("UserAction[%1] hata: %2").arg(label, currentExceptionText(QStringLiteral("bilinmeyen hata"))));
}

// Parameters by value: the coroutine frame owns the label and the action for
// as long as it runs, even after the caller dropped the callback.
QCoro::Task<void> runGuarded(QString label, std::function<QCoro::Task<void>()> action) {
  try {
    co_await action();
  } catch (...) {
    logFailure(label);
  }
}

}  // namespace

std::function<void()> guarded(const QString& label, std::function<void()> action) {
  return [label, action = std::move(action)]() {
    try {
      action();
    } catch (...) {
      logFailure(label);
    }
  };
}

std::function<QCoro::Task<void>()> guardedAsync(const QString& label,
                                                std::function<QCoro::Task<void>()> action) {
  return [label, action = std::move(action)]() { return runGuarded(label, action); };
}

}  // namespace oklavo
