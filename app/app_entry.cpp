#include "app/app_entry.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/bootstrap/app_bootstrap.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

void startApplication(const QStringList& arguments) {
  Q_UNUSED(arguments);
  unawaited([]() -> QCoro::Task<void> {
    try {
      co_await AppBootstrap::start(&AppBootstrap::productionConfigure, AppBootstrap::Options{});
    } catch (...) {
      // A failure before the guarded phase (the trusted root certificate,
      // the window, SQLite) stops start-up: nothing is shown, the process ends.
      ProjectLogger::error(lcBootstrap(), QStringLiteral("Startup aborted: ") + currentExceptionText());
      // Queued: the failure may come before the event loop runs.
      QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
    }
  }());
}

}  // namespace oklavo
