#include "app/app_entry.h"

#include "app/bootstrap/app_bootstrap.h"
#include "core/utils/unawaited.h"

namespace oklavo {

void startApplication(const QStringList& arguments) {
  Q_UNUSED(arguments);
  unawaited([]() -> QCoro::Task<void> {
    co_await AppBootstrap::start(&AppBootstrap::productionConfigure, AppBootstrap::Options{});
  }());
}

}  // namespace oklavo
