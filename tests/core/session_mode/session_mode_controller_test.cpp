/*
 * Exercises how a till picks its session mode and, from that, the route, the credentials and the
 * renewal of its requests. The link is faked with lambdas over local variables, so a test changes
 * the linked state by assigning to `wanted`, `onRelay` or `slaveHeader` and then asking the
 * controller again. Resolving decides between the till's own mode and slave mode, while local or
 * relay is settled at the time of reading. Announcements are counted through the modeChanged
 * signal, with the event queue drained where one might still be pending.
 */
#include "core/session_mode/session_mode_controller.h"

#include <gtest/gtest.h>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

TEST(RequestRoute, NamesAndTagsRoundTrip) {
  http::RequestOptions request;
  EXPECT_EQ(requestRouteOf(request), std::nullopt);
  for (RequestRoute route : {RequestRoute::direct, RequestRoute::relay, RequestRoute::local}) {
    tagRequestRoute(route, request);
    EXPECT_EQ(requestRouteOf(request), route);
    // The tag is stored under this key as the route's name. The same request is tagged on every
    // pass, so a later tag has to replace the earlier one.
    EXPECT_EQ(request.extraValue(QStringLiteral("sessionRoute")).toString(), requestRouteName(route));
  }
  // A text that is no route's name reads as no route instead of falling back to one.
  request.extra[QStringLiteral("sessionRoute")] = QStringLiteral("Direct");
  EXPECT_EQ(requestRouteOf(request), std::nullopt);
}

TEST(SessionMode, EachModeStartsOnItsOwnRoute) {
  EXPECT_EQ(initialRouteOf(SessionMode::PosMode), RequestRoute::direct);
  EXPECT_EQ(initialRouteOf(SessionMode::SlaveLocalMode), RequestRoute::local);
  EXPECT_EQ(initialRouteOf(SessionMode::SlaveRelayMode), RequestRoute::relay);
  EXPECT_FALSE(isSlaveMode(SessionMode::PosMode));
  EXPECT_TRUE(isSlaveMode(SessionMode::SlaveRelayMode));
  EXPECT_EQ(sessionModeName(SessionMode::SlaveLocalMode), QStringLiteral("SlaveLocalMode"));
}

// The direct route's use of the stored tokens is covered with the shared
// client; these cases never reach it.
class SessionModeControllerTest : public ::testing::Test {
 protected:
  // Null throughout, so a case added here must not authorise on the direct route.
  std::shared_ptr<TokenCache> tokens;
};

TEST_F(SessionModeControllerTest, WithoutALinkTheTillStaysInItsOwnMode) {
  SessionModeController controller(tokens);
  int changes = 0;
  // Connected before the first resolve: settling in the mode the till starts in is no change and
  // must not be announced.
  QObject::connect(&controller, &SessionModeController::modeChanged, [&] { ++changes; });
  EXPECT_EQ(awaitTask(controller.resolve(), 5s), SessionMode::PosMode);
  EXPECT_FALSE(controller.isSlave());
  EXPECT_EQ(controller.initialRoute(), RequestRoute::direct);
  EXPECT_EQ(changes, 0);

  int ownRenewals = 0;
  // The till's own renewal. Without a link the direct route runs it and hands back its result,
  // while relay and local return false without calling it, so three renewals leave the count at 1.
  auto own = [&]() -> QCoro::Task<bool> {
    ++ownRenewals;
    co_return true;
  };
  EXPECT_TRUE(awaitTask(controller.renew(RequestRoute::direct, own), 5s));
  EXPECT_FALSE(awaitTask(controller.renew(RequestRoute::relay, own), 5s));
  EXPECT_FALSE(awaitTask(controller.renew(RequestRoute::local, own), 5s));
  EXPECT_EQ(ownRenewals, 1);
}

TEST_F(SessionModeControllerTest, LinkedTillAuthorisesByRouteAndRenewsOnlyByRelay) {
  // The state of the fake link. The lambdas hold these variables by reference, so they are
  // declared before the controller and outlive it.
  std::optional<QString> slaveHeader = QStringLiteral("Bearer fake-slave");
  int slaveRenewals = 0;
  std::function<void()> onStatus;
  int stops = 0;
  bool wanted = true;
  bool onRelay = true;
  SessionModeController controller(
      tokens, SessionModeLink{
                  .slaveWanted = [&]() -> QCoro::Task<bool> { co_return wanted; },
                  .onRelay = [&] { return onRelay; },
                  .watchStatus =
                      [&](std::function<void()> callback) {
                        // The controller hands over its callback and gets back the function that
                        // ends the watch. The test keeps the first to fire status changes by hand
                        // and counts the calls of the second.
                        onStatus = std::move(callback);
                        return std::function<void()>([&] { ++stops; });
                      },
                  .slaveSessionHeader = [&]() -> QCoro::Task<std::optional<QString>> {
                    const std::optional<QString> header = slaveHeader;
                    co_return header;
                  },
                  .renewSlaveSession = [&]() -> QCoro::Task<bool> {
                    ++slaveRenewals;
                    co_return true;
                  },
              });
  int changes = 0;
  QObject::connect(&controller, &SessionModeController::modeChanged, [&] { ++changes; });
  // Both answers of the link are true here: slaveWanted puts the till in slave mode, and onRelay
  // makes that the relay kind.
  EXPECT_EQ(awaitTask(controller.resolve(), 5s), SessionMode::SlaveRelayMode);
  EXPECT_TRUE(controller.isSlave());
  EXPECT_TRUE(controller.hubsBypassed());
  EXPECT_EQ(changes, 0) << "slave mode starting is not announced";

  // The mode follows the link's relay test at every read.
  onRelay = false;
  EXPECT_EQ(controller.current(), SessionMode::SlaveLocalMode);
  EXPECT_EQ(controller.initialRoute(), RequestRoute::local);
  // While linked, a local request has the relay to fall back to; after the relay or the direct
  // route there is nothing further to try.
  EXPECT_EQ(controller.fallbackAfter(RequestRoute::local), RequestRoute::relay);
  EXPECT_EQ(controller.fallbackAfter(RequestRoute::relay), std::nullopt);
  EXPECT_EQ(controller.fallbackAfter(RequestRoute::direct), std::nullopt);
  onRelay = true;
  EXPECT_EQ(controller.current(), SessionMode::SlaveRelayMode);

  http::RequestOptions request;
  request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer earlier"));
  // The request already carries a header, so this also shows that authorising overwrites an
  // earlier value.
  EXPECT_TRUE(awaitTask(controller.authorize(request, RequestRoute::relay), 5s));
  EXPECT_EQ(request.headers.get(QStringLiteral("Authorization")), slaveHeader);
  // Without a slave session the relay route has no credentials; the
  // request is left as it was.
  slaveHeader.reset();
  request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer earlier"));
  EXPECT_FALSE(awaitTask(controller.authorize(request, RequestRoute::relay), 5s));
  EXPECT_EQ(request.headers.get(QStringLiteral("Authorization")), QStringLiteral("Bearer earlier"));
  // The local route succeeds by taking the header away, so a token set for another route does not
  // travel with the request.
  EXPECT_TRUE(awaitTask(controller.authorize(request, RequestRoute::local), 5s));
  EXPECT_FALSE(request.headers.contains(QStringLiteral("Authorization")));

  auto own = []() -> QCoro::Task<bool> { co_return true; };
  // A linked till refuses the direct route although `own` would return true; the relay route goes
  // to renewSlaveSession, which is called once.
  EXPECT_FALSE(awaitTask(controller.renew(RequestRoute::direct, own), 5s));
  EXPECT_FALSE(awaitTask(controller.renew(RequestRoute::local, own), 5s));
  EXPECT_TRUE(awaitTask(controller.renew(RequestRoute::relay, own), 5s));
  EXPECT_EQ(slaveRenewals, 1);

  // Status changes re-resolve once started; a second start does nothing.
  // Slave mode ending is announced once.
  controller.start();
  controller.start();
  // Calling an empty std::function throws, so the test stops here if no callback was registered.
  ASSERT_TRUE(onStatus);
  onStatus();
  // The callback is a plain function but resolving is a coroutine, so pending events are run
  // before the count is read. The till is still wanted as a slave, hence no change.
  testing::drainEvents();
  EXPECT_EQ(changes, 0);
  wanted = false;
  onStatus();
  ASSERT_TRUE(testing::waitUntil([&] { return controller.current() == SessionMode::PosMode; }, 2s));
  // A further status change resolves to the same mode again and must not add to the count.
  onStatus();
  testing::drainEvents();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(controller.hubsBypassed());
  // `onRelay` is still true at this point; the fallback is gone because the till is no longer a
  // slave.
  EXPECT_EQ(controller.fallbackAfter(RequestRoute::local), std::nullopt);
  EXPECT_EQ(controller.initialRoute(), RequestRoute::direct);

  awaitTask(controller.dispose(), 5s);
  // Dispose calls the function that watchStatus returned, once, although start() ran twice.
  EXPECT_EQ(stops, 1);
  // Slave mode is entered and left once more by resolving directly. Before dispose, leaving it
  // would have raised the count to 2.
  wanted = true;
  awaitTask(controller.resolve(), 5s);
  wanted = false;
  awaitTask(controller.resolve(), 5s);
  EXPECT_EQ(changes, 1);  // no notifications after dispose
}

}  // namespace
}  // namespace oklavo

#include <QTemporaryDir>

#include "core/cache/secure_storage.h"
#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/service/cache_service.h"

namespace oklavo {
namespace {

// What the sign-in asks: hubs are bypassed only for a POS client of an
// explicitly standalone sales point.
TEST(SessionModeInfo, HubsAreBypassedOnlyForAStandalonePosTill) {
  QTemporaryDir dir;
  // The settings file sits in the temporary directory and the secure storage in memory, so nothing
  // stored here outlasts the test.
  auto cache = std::make_shared<CacheService>(dir.filePath(QStringLiteral("settings.json")));
  auto tokens = std::make_shared<TokenCache>(cache, std::make_shared<InMemorySecureStorage>());
  awaitTask(tokens->init(), 5s);
  // An empty `type` means that no sales point type is stored, which must not count as standalone.
  struct Case {
    const char* clientType;
    std::optional<SalesPointType> type;
    bool bypassed;
  };
  const Case cases[] = {
      {"POS", SalesPointType::standalone, true},
      {"POS", SalesPointType::compact, false},
      {"POS", std::nullopt, false},
      {"ExternalDevice", SalesPointType::standalone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clientType);
    setBuildClientTypeTextForTesting(QString::fromLatin1(c.clientType));
    // Set anew for each row and after the client type text, so that the environment in use is
    // created under the row's client type.
    AppEnvironment::set(std::make_shared<ProdEnv>());
    if (c.type) {
      ASSERT_TRUE(awaitTask(tokens->setSalesPointType(*c.type), 5s));
    } else {
      // The rows share one token cache. Without clearing it, the third row would only test the
      // compact type of the second row again.
      ASSERT_TRUE(awaitTask(tokens->clearSalesPointType(), 5s));
    }
    SessionModeController controller(tokens);
    const auto info = awaitTask(controller.resolveSessionInfo(), 5s);
    EXPECT_FALSE(info.slave);
    EXPECT_EQ(info.hubsBypassed, c.bypassed);
  }
  // The environment and the client type text are shared by the whole process, so they are put back
  // for the tests that follow.
  AppEnvironment::resetForTesting();
  setBuildClientTypeTextForTesting(QStringLiteral("ExternalDevice"));
}

}  // namespace
}  // namespace oklavo
