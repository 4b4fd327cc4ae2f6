#include "feature/login/service/user_sign_out.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/cache/key_value_store.h"
#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/config/injection.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/utils/app_directories.h"
#include "core/utils/persisted_state_store.h"
#include "feature/login/service/user_logout_service.h"
#include "tests/support/async.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

class UserSignOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    awaitTask(Locator::instance().clear());
    QFile::remove(FileKeyValueStore::defaultPath());
    AppEnvironment::set(std::make_shared<ProdEnv>());
    PersistedStateStore::setGlobal(std::make_shared<PersistedStateStore>(AppDirectories::persistedStateFolder()));
    ASSERT_TRUE(server.listen());
    sim::registerLoginEndpoints(server);
  }
  void TearDown() override {
    if (Locator::instance().isRegistered<TokenCache>()) awaitTask(Locator::instance().get<TokenCache>()->clearAllTokens());
    awaitTask(Locator::instance().clear());
    AppEnvironment::resetForTesting();
  }

  sim::BackendServer server;
};

TEST_F(UserSignOutTest, SendsLogoutWithTheUserTokenKeepsTheTillTokenAndShowsTheUserSignIn) {
  configureDependencies(Locator::instance());
  auto tokens = Locator::instance().get<TokenCache>();
  awaitTask(Locator::instance().get<CacheService>()->init());
  awaitTask(tokens->init());
  const sim::SimUserSession session =
      sim::SimSessions::of(server).issueUserSession(QStringLiteral("b3a9d2e1-6c4f-4a7b-8e2d-1f5c9a3b0001"));
  ASSERT_TRUE(awaitTask(tokens->setPosToken(QStringLiteral("till-token"))));
  ASSERT_TRUE(awaitTask(tokens->setUserToken(session.token)));
  ASSERT_TRUE(awaitTask(tokens->setRefreshToken(session.refreshToken)));
  auto router = Locator::instance().get<AppRouter>();
  router->start();
  router->replaceAll({RouteName::HomeRoute});

  auto client = std::make_shared<http::HttpClient>(server.baseUrl());
  client->defaultHeaders().set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + session.token);
  // The server answers late: the sign-out does not wait for it.
  server.script(UserLogoutService::kLogoutAppPath, sim::ScriptedReply::delayed(300ms));
  const int generation = Locator::resetGeneration();
  awaitTask(signOutUser(std::make_shared<UserLogoutService>(client)), 5s);

  EXPECT_EQ(Locator::resetGeneration(), generation + 1);
  auto fresh = Locator::instance().get<TokenCache>();
  EXPECT_NE(fresh, tokens);
  EXPECT_EQ(fresh->posToken(), QStringLiteral("till-token"));
  EXPECT_FALSE(fresh->userToken());
  EXPECT_FALSE(fresh->refreshToken());
  EXPECT_EQ(router->stackNames(), (QStringList{"LoginRoute"}));

  ASSERT_TRUE(testing::waitUntil([&] { return !sim::SimSessions::of(server).userOfToken(session.token); }, 3s));
  ASSERT_EQ(server.requestsTo(UserLogoutService::kLogoutAppPath).size(), 1u);
}

}  // namespace
}  // namespace oklavo
