/*
 * Looks up the running session server and walks a snapshot of its connected tills, waiting for one
 * hold to finish before the next begins.
 */
#include "core/till_link/master/connected_tills_hold.h"

#include <QStringList>

#include "core/config/locator.h"
#include "core/till_link/master/linked_till_log_text.h"
#include "core/till_link/master/local_network_master_runtime.h"
#include "core/utils/project_logger.h"

namespace oklavo {

std::shared_ptr<LocalMasterServer> registeredActiveMasterServer() {
  // Registration is checked first, so the runtime's server is asked for only when there is a
  // runtime; callers must expect null.
  if (!Locator::instance().isRegistered<LocalNetworkMasterRuntime>()) return nullptr;
  return LocalNetworkMasterRuntime::activeServer();
}

QCoro::Task<void> holdConnectedTills(std::shared_ptr<LocalMasterServer> server) {
  if (!server) co_return;
  // A copy: holding a till changes the server's list.
  const QStringList connected = server->connectedDeviceIds();
  ProjectLogger::info(QStringLiteral("LocalMaster: kopar basildi bagli=%1").arg(linkedTillIdsLogText(connected)));
  for (const QString& deviceId : connected) co_await server->hold(deviceId);
}

}  // namespace oklavo
