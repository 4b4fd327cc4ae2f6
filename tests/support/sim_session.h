#pragma once
// A test's own signed-in till: the service registry configured against the
// in-process simulated back-end, in a settings folder of the test's own (test
// programs and their cases run in parallel), with fake tokens.
// The fake tokens are those of fake_tokens.h.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <memory>

#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "app/composition/injection.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/utils/app_directories.h"
#include "core/utils/persisted_state_store.h"
#include "feature/home/home_routes.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/async.h"
#include "tests/support/fake_tokens.h"
#include "tests/support/qt_print.h"

namespace oklavo::testing {

// The back-end takes the fake tokens as sessions it handed out (the till's
// and the first user's, and the one a scripted renewal hands over): it
// refuses any other bearer, as a real one does. The fake refresh token stays
// unknown to it, so a renewal it answers itself is refused.
inline void acceptFakeTokens(sim::BackendServer& server) {
  auto& sessions = sim::SimSessions::of(server);
  sessions.adoptTillToken(kFakePosToken, server.data().salesPoint.number);
  sessions.adoptUserToken(kFakeUserToken, server.data().users.front().id);
  sessions.adoptUserToken(kFakeRenewedToken, server.data().users.front().id);
}

class SimSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A settings folder for this test alone (and the secrets, when it runs in
  // a process of its own, as under CTest).
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    programName_ = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(programName_ + QLatin1Char('_') + QString::fromUtf8(info->test_suite_name()) +
                                         QLatin1Char('_') + QString::fromUtf8(info->name()).replace('/', '_'));
    QDir(AppDirectories::applicationSupport()).removeRecursively();
    awaitTask(Locator::instance().clear());
    ASSERT_TRUE(server.listen());
    acceptFakeTokens(server);
    AppEnvironment::set(std::make_shared<OverriddenBaseUrlConfiguration>(server.baseUrl(), ProdEnv()));
    PersistedStateStore::setGlobal(std::make_shared<PersistedStateStore>(AppDirectories::persistedStateFolder()));
    configureDependencies(Locator::instance());
    awaitTask(Locator::instance().get<CacheService>()->init());
    awaitTask(Locator::instance().get<TokenCache>()->init());
    // The secure storage is one per process: start without tokens of an
    // earlier case of the same run.
    awaitTask(Locator::instance().get<TokenCache>()->clearAllTokens());
    router = Locator::instance().get<AppRouter>();
    router->start();
    router->replaceAll({kHomeRoute});
  }

  // The folder stays: the process-wide secure storage may live in it.
  void TearDown() override {
    awaitTask(Locator::instance().clear());
    AppEnvironment::resetForTesting();
    QCoreApplication::setApplicationName(programName_);
  }

  // The registry's token cache (a new one after every reset, over the same stores).
  static std::shared_ptr<TokenCache> tokens() { return Locator::instance().get<TokenCache>(); }

  void signIn(bool withRefreshToken = true) {
    ASSERT_TRUE(awaitTask(tokens()->setPosToken(kFakePosToken)));
    ASSERT_TRUE(awaitTask(tokens()->setUserToken(kFakeUserToken)));
    if (withRefreshToken) {
      ASSERT_TRUE(awaitTask(tokens()->setRefreshToken(kFakeRefreshToken)));
    }
  }

  // Stores the tokens of a user session of the back-end: `posToken` for the
  // till, the session's user and refresh tokens, and an expiry an hour away.
  void storeSessionTokens(const sim::SimUserSession& session, const QString& posToken = kFakePosToken) {
    ASSERT_TRUE(awaitTask(tokens()->setPosToken(posToken)));
    ASSERT_TRUE(awaitTask(tokens()->setUserToken(session.token)));
    ASSERT_TRUE(awaitTask(tokens()->setRefreshToken(session.refreshToken)));
    ASSERT_TRUE(awaitTask(tokens()->setTokenExpiresAt(QDateTime::currentDateTime().addSecs(3600))));
  }

  // Stores the till token the back-end issues for its sales point and a user
  // token it issues for its first user (no refresh token); that user's
  // authorization ("Bearer ...") goes to `owner`.
  void storeIssuedTillAndUserTokens(QString& owner) {
    auto& sessions = sim::SimSessions::of(server);
    const QString token = sessions.issueUserSession(server.data().users.front().id).token;
    ASSERT_TRUE(awaitTask(tokens()->setPosToken(sessions.issueTillToken(server.data().salesPoint.number))));
    ASSERT_TRUE(awaitTask(tokens()->setUserToken(token)));
    owner = QStringLiteral("Bearer ") + token;
  }

  sim::BackendServer server;
  std::shared_ptr<AppRouter> router;

 private:
  QString programName_;
};

}  // namespace oklavo::testing
