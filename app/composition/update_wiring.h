#pragma once
// The self-update and the patch updates in the running till: both services
// in the registry, with the kit's dialogs as their screens, the system's
// update steps and the host's restart; and the checks the root and the
// version line start.

#include <QCoroTask>

#include "core/config/locator.h"

namespace oklavo::update_wiring {

// WindowsUpdateService and UpdateService, singletons.
void registerServices(Locator& locator);

// The silent check once the first screen after the splash shows.
void silentCheck();
// The version line's tap: the patch check (forced, not awaited), then the
// self-update check with its toasts.
QCoro::Task<void> checkForAppUpdate();
QCoro::Task<void> checkAndApplyPatch();

// The root's patch polling, started when the root is made and stopped when
// it goes.
void startPolling();
void stopPolling();

}  // namespace oklavo::update_wiring
