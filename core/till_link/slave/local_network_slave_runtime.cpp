/*
 * Brings up the slave side of the till link once, and only on a device whose stored role is slave.
 * The link receives its relay path, opener and forgetter before it starts, and session modes are
 * resolved after that start completes. `shutdown()` takes the parts down and clears `started_`,
 * which allows another start.
 */
#include "core/till_link/slave/local_network_slave_runtime.h"

#include "core/diagnostics/log_categories.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/relay_hub_client.h"
#include "core/till_link/slave_relay_paths.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

QCoro::Task<void> LocalNetworkSlaveRuntime::startIfConfigured() {
  if (started_ || !parts_.link || !parts_.role) co_return;
  LocalNetworkRole role = LocalNetworkRole::master;
  try {
    role = co_await parts_.role();
  } catch (...) {
    ProjectLogger::info(lcTillLink(), QStringLiteral("SlaveRuntime: cihaz rolu okunamadi ") +
                                          relay::relayErrorTag(std::current_exception()));
    // `started_` is still false here, so a later call can try again.
    co_return;
  }
  // Checked again because two calls may both have been waiting for the role: the first sets the
  // flag without suspending in between, and the second then returns.
  if (role != LocalNetworkRole::slave || started_) co_return;
  started_ = true;
  std::shared_ptr<SlaveMasterLink> link = parts_.link;
  link->setRelayPath(parts_.relayPath);
  link->setSavedMasterRelayOpener(parts_.savedOpener);
  link->setPairingForgetter(parts_.forgetter);
  if (parts_.startSalesRelay) parts_.startSalesRelay();
  std::shared_ptr<SessionModeController> modes = parts_.sessionModes;
  if (modes) modes->start();
  co_await link->start();
  if (modes) co_await modes->resolve();
}

void LocalNetworkSlaveRuntime::startInBackground(std::shared_ptr<LocalNetworkSlaveRuntime> runtime) {
  if (!runtime) return;
  // The runtime is passed as a parameter, not captured: the coroutine frame owns its parameters,
  // whereas captures would die with the temporary lambda at the first suspension.
  unawaited([](std::shared_ptr<LocalNetworkSlaveRuntime> held) -> QCoro::Task<void> {
    try {
      co_await held->startIfConfigured();
    } catch (...) {
      ProjectLogger::error(lcTillLink(), QStringLiteral("⚠️ LocalNetworkSlaveRuntime başlatma hatası: ") +
                                             currentExceptionText());
    }
  }(std::move(runtime)));
}

// Errors from the sales relay are swallowed so that the link is still disposed.
QCoro::Task<void> LocalNetworkSlaveRuntime::shutdown() {
  if (parts_.stopSalesRelay) {
    try {
      co_await parts_.stopSalesRelay();
    } catch (...) {
    }
  }
  if (parts_.link) co_await parts_.link->dispose();
  if (parts_.savedOpener) {
    try {
      co_await parts_.savedOpener->close();
    } catch (...) {
    }
  }
  // Cleared last, so a start requested while a running link is being taken down does nothing.
  started_ = false;
}

}  // namespace oklavo
