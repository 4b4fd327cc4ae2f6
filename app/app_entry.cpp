#include "app/app_entry.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/bootstrap/app_bootstrap.h"
#include "app/root/host_window.h"
#include "core/utils/deep_link_source.h"
#include "core/utils/exception_text.h"
#include "core/utils/link_hand_over.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

void startApplication(const QStringList& arguments, std::shared_ptr<HostWindow> hostWindow) {
  // The link the till was started with, and those a later start hands over.
  DeepLinkSource::instance().setInitialArguments(arguments);
  static LinkHandOverServer* handOver = [] {
    auto* server = new LinkHandOverServer(QCoreApplication::instance());
    QObject::connect(server, &LinkHandOverServer::argumentsReceived, server,
                     [](const QStringList& handed) { DeepLinkSource::instance().deliverArguments(handed); });
    server->start();
    return server;
  }();
  Q_UNUSED(handOver);
  unawaited([](std::shared_ptr<HostWindow> window) -> QCoro::Task<void> {
    try {
      // Named before the co_await: g++ 12 destroys a braced temporary of a
      // co_await expression twice, and the second destruction released the
      // window's shared count again after it was freed (a heap corruption
      // that crashed the till later, when a session end tore screens down).
      AppBootstrap::Options options{.hostWindow = std::move(window)};
      co_await AppBootstrap::start(&AppBootstrap::productionConfigure, std::move(options));
    } catch (...) {
      // A failure before the guarded phase (the trusted root certificate,
      // the window, SQLite) stops start-up: the splash closes, the process ends.
      ProjectLogger::error(lcBootstrap(), QStringLiteral("Startup aborted: ") + currentExceptionText());
      // Queued: the failure may come before the event loop runs.
      QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
    }
  }(std::move(hostWindow)));
}

}  // namespace oklavo
