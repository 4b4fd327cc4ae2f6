#pragma once
// A till of a benchmark against the in-process simulated back-end: the
// program's stored state cleared, the registry configured as at start-up,
// the fake till token and a user token stored.

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QString>
#include <memory>

#include "app/composition/injection.h"
#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/service/cache_service.h"
#include "core/utils/app_directories.h"
#include "core/utils/persisted_state_store.h"
#include "testing/backend/backend_server.h"
#include "tests/support/fake_tokens.h"

namespace oklavo::bench {

template <typename T>
void runToEnd(QCoro::Task<T> task) {
  QCoro::waitFor(std::move(task));
}

// Names the program and removes what an earlier run of it stored.
inline void clearStoredState(const QString& applicationName) {
  QCoreApplication::setApplicationName(applicationName);
  QDir(AppDirectories::applicationSupport()).removeRecursively();
}

// Starts `server` (its endpoints registered) and the registry against it,
// with no token stored; gives the registry's token cache.
inline std::shared_ptr<TokenCache> startRegistry(sim::BackendServer& server) {
  if (!server.listen()) qFatal("the simulated back-end did not start");
  AppEnvironment::set(std::make_shared<OverriddenBaseUrlConfiguration>(server.baseUrl(), ProdEnv()));
  PersistedStateStore::setGlobal(std::make_shared<PersistedStateStore>(AppDirectories::persistedStateFolder()));
  configureDependencies(Locator::instance());
  runToEnd(Locator::instance().get<CacheService>()->init());
  auto tokens = Locator::instance().get<TokenCache>();
  runToEnd(tokens->init());
  return tokens;
}

// The same, signed in with the fake till token and `userToken`.
inline void startSignedIn(sim::BackendServer& server, const QString& userToken) {
  auto tokens = startRegistry(server);
  runToEnd(tokens->setPosToken(testing::kFakePosToken));
  runToEnd(tokens->setUserToken(userToken));
}

}  // namespace oklavo::bench
