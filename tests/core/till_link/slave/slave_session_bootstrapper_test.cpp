// The linked till's sign-in state built from its master's session (on the
// LAN from the master's snapshot with the placeholder token, on the relay
// from the till's own API session), and the watch that declares that
// session lost: at once for the statuses that end it, after the grace of
// 10 s without link activity, at the hard limit of 130 s however busy the
// link is; all on the test's clock. A revoked relay pairing marks the link
// removed.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/permission/permission_cubit.h"
#include "core/till_link/slave/slave_api_session_provider.h"
#include "core/till_link/slave/slave_session_bootstrapper.h"
#include "tests/core/till_link/slave/slave_link_test_stores.h"
#include "tests/feature/support/session_fixture.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using S = SlaveLinkStatus;

// Runs a real SlaveSessionBootstrapper against a scripted link, master and session source. A test
// sets fields on BootstrapWorld, calls establish() to sign in or watch() to start the loss watch,
// then pushes statuses through the link and moves the manual clock. Link state reaches the
// bootstrapper through the callbacks of view(), while relay sessions come from a real provider
// whose source is scripted. Losses are cleared asynchronously, so a test waits for the lost
// counter before it checks what is left. This snapshot is both the master's LAN answer and the
// user of the relay session, so both roads can be checked against the same values.
const SlaveSessionSnapshot kBootstrapSnapshot{{QStringLiteral("SalesModule.Transaction.Sales")},
                                     QStringLiteral("Connected"),
                                     QStringLiteral("Restaurant"),
                                     QStringLiteral("user-7"),
                                     QStringLiteral("Ayşe Yılmaz"),
                                     QStringLiteral("http://img/7")};

// The link as the bootstrapper sees it, set by the test.
struct BootstrapTestLink {
  S status = S::connected;
  bool onRelay = false;
  bool offline = false;
  bool relayIdentity = false;
  std::optional<Completer<bool>> identityGate;
  bool busy = false;
  std::vector<QString> removed;
  relay::RelayStream<S> statuses;

  // The field is written before the emit, so a listener that asks view().status while handling the
  // event already reads the new status.
  void set(S next) {
    status = next;
    statuses.emit(next);
  }
  // The callbacks capture this and read the fields at call time, so a test can change a field
  // after the bootstrapper was built. The link must therefore stay at its address for as long as a
  // callback can run.
  SlaveSessionLinkView view() {
    SlaveSessionLinkView v;
    v.status = [this] { return status; };
    v.watchStatus = [this](std::function<void(S)> listener) { return statuses.listen(std::move(listener)); };
    v.onRelay = [this] { return onRelay; };
    v.masterConfirmedOffline = [this] { return offline; };
    v.hasRelayIdentity = [this]() -> QCoro::Task<bool> {
      // With a gate set, the answer is the gate's value and relayIdentity is ignored. The gate is
      // copied into the coroutine first, so the wait does not hang on the optional staying set.
      if (identityGate) {
        Completer<bool> gate = *identityGate;
        const bool answer = co_await gate.task();
        co_return answer;
      }
      co_return relayIdentity;
    };
    // The id is recorded before the status goes out, so a test that sees the removed status also
    // finds the id. The emit runs inside this call and ends a running watch just as a status from
    // the link would.
    v.markRemoved = [this](QString masterId) -> QCoro::Task<void> {
      removed.push_back(masterId);
      set(S::removed);
      co_return;
    };
    v.isBusy = [this] { return busy; };
    return v;
  }
};

// The relay session the provider hands out: stored for the active pairing.
class BootstrapSessionSource final : public SlaveApiSessionSource {
 public:
  // Starts as a refusal, so the relay has no session until a test puts a grant here.
  SlaveApiSessionResult next = SlaveApiSessionRejected{SlaveApiSessionFailure::unavailable, std::nullopt};
  QCoro::Task<SlaveApiSessionResult> login(std::optional<SlaveSessionSnapshot>) override {
    SlaveApiSessionResult answer = next;
    co_return answer;
  }
  // Refreshing is refused whatever next holds, so a granted session can only come from login().
  QCoro::Task<SlaveApiSessionResult> refresh(SlaveApiSession) override {
    co_return SlaveApiSessionRejected{SlaveApiSessionFailure::keyInvalid, std::nullopt};
  }
};

// The members initialise in the order they are declared: permissions needs session, and provider
// needs source, secrets and clock. Keep that order; boot is created last, in the constructor, from
// all of them.
struct BootstrapWorld {
  testing::ManualClock clock{QDateTime(QDate(2026, 12, 19), QTime(12, 0), Qt::LocalTime)};
  testing::SessionFixture session;
  std::shared_ptr<PermissionCubit> permissions = std::make_shared<PermissionCubit>(session.tokens);
  BootstrapTestLink link;
  std::shared_ptr<BootstrapSessionSource> source = std::make_shared<BootstrapSessionSource>();
  std::shared_ptr<testing::YieldingSecretStore> secrets = std::make_shared<testing::YieldingSecretStore>();
  // The pairing is the same on each call, so master-1 is the id a revoked pairing must hand to
  // markRemoved.
  std::shared_ptr<SlaveApiSessionProvider> provider = std::make_shared<SlaveApiSessionProvider>(
      []() -> QCoro::Task<std::optional<SlavePairing>> {
        SlavePairingRecord record;
        record.masterId = QStringLiteral("master-1");
        co_return SlavePairing{QStringLiteral("slave-1"), record, QStringLiteral("device-token")};
      },
      std::make_shared<SlaveApiSessionStore>(secrets), source, &clock);
  // What the master answers to the session request (or throws when unset).
  std::optional<ApiResponsePayload> masterAnswer;
  std::vector<ApiRequestPayload> forwarded;
  std::shared_ptr<SlaveSessionBootstrapper> boot;
  int lost = 0;

  BootstrapWorld() {
    // Set before anything else so that the tests can prove that neither signing in nor losing the
    // session touches the till's own token.
    session.setPosToken();
    boot = SlaveSessionBootstrapper::create(
        [this](ApiRequestPayload request) -> QCoro::Task<ApiResponsePayload> {
          // Recorded before the possible throw, so a request that fails is counted too.
          forwarded.push_back(request);
          if (!masterAnswer) throw std::runtime_error("master unreachable");
          ApiResponsePayload answer = *masterAnswer;
          co_return answer;
        },
        link.view(), session.tokens, permissions, provider, &clock, &clock);
  }
  // The body is a valid snapshot whatever the status is. With 503, the status alone must make
  // establish() refuse it.
  static ApiResponsePayload snapshotAnswer(int status = 200) {
    return ApiResponsePayload{status, {}, QByteArray::fromStdString(kBootstrapSnapshot.toJson().dump()), std::nullopt};
  }
  void watch() {
    boot->watchLoss([this] {
      // The sign-in state is gone before the callback runs.
      EXPECT_FALSE(session.tokens->userToken());
      ++lost;
    });
  }
  // Lets the asynchronous clearing of a declared loss finish.
  bool waitLost(int count = 1) { return testing::waitUntil([&] { return lost >= count; }); }
};

TEST(SlaveSessionBootstrapper, OnTheLanTheMastersSnapshotIsAdoptedWithThePlaceholderToken) {
  BootstrapWorld world;
  world.masterAnswer = BootstrapWorld::snapshotAnswer();
  ASSERT_TRUE(awaitTask(world.boot->establish()));
  ASSERT_EQ(world.forwarded.size(), 1u);
  EXPECT_EQ(world.forwarded[0].method, QStringLiteral("GET"));
  EXPECT_EQ(world.forwarded[0].path, QStringLiteral("/__oklavo/session"));
  EXPECT_TRUE(world.forwarded[0].headers.empty());
  EXPECT_TRUE(world.forwarded[0].body.isEmpty());

  // A reference to the live cache, not a copy: the checks after the loss read the cleared state
  // through the same name.
  const TokenCache& tokens = *world.session.tokens;
  EXPECT_EQ(tokens.userToken(), QStringLiteral("oklavo-slave-session"));
  EXPECT_EQ(tokens.posToken(), testing::kFakePosToken) << "the till's own token stays";
  ASSERT_TRUE(tokens.tokenExpiresAt());
  // 3650 days is a little under ten years: from 19 December 2026 it lands on 16 December 2036, as
  // three leap days fall in between. Comparing milliseconds compares the instants themselves.
  EXPECT_EQ(tokens.tokenExpiresAt()->toMSecsSinceEpoch(), world.clock.now().addDays(3650).toMSecsSinceEpoch());
  EXPECT_EQ(tokens.salesPointType(), SalesPointType::compact);
  ASSERT_TRUE(tokens.userInfo());
  EXPECT_EQ(tokens.userInfo()->id, QStringLiteral("user-7"));
  EXPECT_EQ(tokens.userInfo()->name, QStringLiteral("Ayşe Yılmaz"));
  EXPECT_EQ(tokens.userInfo()->imageUrl, QStringLiteral("http://img/7"));
  const auto login = tokens.getLoginResponse();
  ASSERT_TRUE(login && login->result && login->result->permissions);
  EXPECT_EQ(login->result->permissions->size(), 1);
  EXPECT_TRUE(world.permissions->has(QStringLiteral("SalesModule.Transaction.Sales")));

  // The loss clears all of it but the till's token.
  world.watch();
  world.link.set(S::disconnectedByUser);
  ASSERT_TRUE(world.waitLost());
  EXPECT_FALSE(tokens.userInfo());
  EXPECT_EQ(tokens.posToken(), testing::kFakePosToken);
  EXPECT_FALSE(world.permissions->state().loaded());
}

TEST(SlaveSessionBootstrapper, NoSessionFromTheMasterWritesNothing) {
  struct Case {
    const char* name;
    std::optional<ApiResponsePayload> answer;
  };
  const Case cases[] = {
      {"master unreachable", std::nullopt},
      {"not 200", BootstrapWorld::snapshotAnswer(503)},
      {"gateway error", ApiResponsePayload::errorOnly(ApiGatewayErrorCode::GatewayUnavailable)},
      {"not a snapshot", ApiResponsePayload{200, {}, R"({"userId":"u"})", std::nullopt}},
      {"not JSON", ApiResponsePayload{200, {}, "<html>", std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each case, so that nothing written by one answer can hide or cause a
    // failure in the next.
    BootstrapWorld world;
    world.masterAnswer = c.answer;
    EXPECT_FALSE(awaitTask(world.boot->establish()));
    EXPECT_FALSE(world.session.tokens->userToken());
    EXPECT_FALSE(world.session.tokens->getLoginResponse());
    EXPECT_FALSE(world.permissions->state().loaded());
  }
}

TEST(SlaveSessionBootstrapper, OnTheRelayTheTillsOwnApiSessionIsUsed) {
  BootstrapWorld world;
  world.link.onRelay = true;
  EXPECT_FALSE(awaitTask(world.boot->establish())) << "no session yet";
  EXPECT_FALSE(world.session.tokens->userToken());

  world.provider->clearIssue();
  world.source->next = SlaveApiSessionGranted{SlaveApiSession{QStringLiteral("relay-token"), std::nullopt, kBootstrapSnapshot}};
  ASSERT_TRUE(awaitTask(world.boot->establish()));
  // The list is never cleared, so this covers the failed attempt as well as the successful one.
  EXPECT_TRUE(world.forwarded.empty()) << "nothing goes to the master on the relay";
  EXPECT_EQ(world.session.tokens->userToken(), QStringLiteral("relay-token"));
  EXPECT_TRUE(world.permissions->has(QStringLiteral("SalesModule.Transaction.Sales")));
}

TEST(SlaveSessionBootstrapper, StatusesThatEndTheSessionEndItAtOnceAndOnce) {
  struct Case {
    const char* name;
    S status;
    bool offline;
  };
  const Case cases[] = {{"unpaired", S::unpaired, false},
                        {"removed", S::removed, false},
                        {"disconnected by the user", S::disconnectedByUser, false},
                        {"master confirmed offline", S::masterNotFound, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootstrapWorld world;
    world.watch();
    // Connecting first arms the grace and the hard limit, so each case also proves that an ending
    // status stops timers already running.
    world.link.set(S::connecting);
    EXPECT_TRUE(world.boot->graceRunning());
    // Must be set before the status goes out, because the watch asks for it while it reacts to
    // masterNotFound.
    world.link.offline = c.offline;
    world.link.set(c.status);
    ASSERT_TRUE(world.waitLost());
    EXPECT_FALSE(world.boot->graceRunning());
    EXPECT_FALSE(world.boot->hardLimitRunning());
    EXPECT_FALSE(world.boot->watching());
    // Nothing pending fires afterwards, and later statuses are not heard.
    world.clock.advance(200s);
    world.link.set(S::connecting);
    world.link.set(S::removed);
    // The condition is never true, so this just runs the event loop for 20 ms and gives a wrongly
    // queued second loss time to show up.
    testing::waitUntil([] { return false; }, 20ms);
    // waitLost() is content with one or more losses; this is the check that there was exactly one.
    EXPECT_EQ(world.lost, 1);
    EXPECT_EQ(world.clock.pendingTimers(), 0);
  }
}

TEST(SlaveSessionBootstrapper, TheGraceEndsAfterTenQuietSecondsAndAReconnectCancelsIt) {
  BootstrapWorld world;
  // Assigned directly, so no event is emitted: the watch has to read the current status itself
  // when it starts.
  world.link.status = S::connecting;
  world.watch();
  EXPECT_TRUE(world.boot->graceRunning()) << "a watch that starts while connecting arms the grace at once";
  world.clock.advance(9s);
  world.link.set(S::connected);
  EXPECT_FALSE(world.boot->graceRunning());
  world.clock.advance(200s);
  EXPECT_EQ(world.lost, 0);

  // Connecting again: lost 10 s later.
  world.link.set(S::connecting);
  // The count starts afresh with this connecting, and the 9 s spent earlier do not shorten it.
  // 9999 ms is one short of the limit, and the next millisecond reaches 10 s exactly.
  world.clock.advance(9999ms);
  EXPECT_EQ(world.lost, 0);
  world.clock.advance(1ms);
  ASSERT_TRUE(world.waitLost());
}

TEST(SlaveSessionBootstrapper, ABusyLinkHoldsTheGraceOffUntilTheHardLimit) {
  BootstrapWorld world;
  world.watch();
  world.link.busy = true;
  world.link.set(S::connecting);
  world.clock.advance(129s);
  EXPECT_EQ(world.lost, 0) << "a request in flight holds the loss off";
  world.clock.advance(1s);
  ASSERT_TRUE(world.waitLost()) << "130 s after the grace was armed";

  // Busy for a while, then quiet: lost 10 s after the activity ended.
  BootstrapWorld quiet;
  quiet.watch();
  quiet.link.busy = true;
  quiet.link.set(S::connecting);
  // The quiet time counts from the re-check that first finds the link idle, not from the moment it
  // went idle. Busy until 30 s, the session therefore still stands at 40 s and is lost by 40.5 s.
  quiet.clock.advance(30s);
  quiet.link.busy = false;
  quiet.clock.advance(10s);
  EXPECT_EQ(quiet.lost, 0);
  quiet.clock.advance(500ms);
  ASSERT_TRUE(quiet.waitLost());
  // Activity that comes back while the grace runs sets it back again.
  BootstrapWorld again;
  again.watch();
  again.link.set(S::connecting);
  again.clock.advance(5s);
  again.link.busy = true;
  // At 10 s the grace would have run out, but the link is busy again. Idle from then on, the
  // session still stands at 20 s and is lost by 20.5 s.
  again.clock.advance(5s);
  EXPECT_EQ(again.lost, 0);
  again.link.busy = false;
  again.clock.advance(10s);
  EXPECT_EQ(again.lost, 0) << "the grace starts again at the next re-check";
  again.clock.advance(500ms);
  ASSERT_TRUE(again.waitLost());
}

TEST(SlaveSessionBootstrapper, AMasterNotFoundIsLostAtOnceWithoutARelayIdentityElseAfterTheGrace) {
  BootstrapWorld lan;
  lan.link.status = S::masterNotFound;
  lan.watch();
  ASSERT_TRUE(lan.waitLost()) << "paired on the LAN only";

  BootstrapWorld relay;
  relay.link.relayIdentity = true;
  relay.watch();
  relay.link.set(S::masterNotFound);
  // The relay identity is answered asynchronously and the grace is armed only after it. Moving the
  // clock before that would not count towards the 10 s.
  ASSERT_TRUE(testing::waitUntil([&] { return relay.boot->graceRunning(); }));
  relay.clock.advance(10s);
  ASSERT_TRUE(relay.waitLost());

  // A relay check that answers after a newer watch began does nothing.
  BootstrapWorld late;
  late.link.identityGate = Completer<bool>();
  late.watch();
  late.link.set(S::masterNotFound);
  late.watch();
  late.link.set(S::connected);
  // False is the answer that ends the session at once, as in the LAN case above. Here it arrives
  // after a second watch() and a return to connected, so it must be ignored.
  late.link.identityGate->complete(false);
  testing::waitUntil([] { return false; }, 50ms);
  EXPECT_EQ(late.lost, 0);
  EXPECT_TRUE(late.boot->watching());
}

TEST(SlaveSessionBootstrapper, ARevokedRelayPairingRemovesTheLinkAndEndsTheWatch) {
  BootstrapWorld world;
  world.link.onRelay = true;
  world.watch();
  // Another failure changes nothing.
  world.source->next = SlaveApiSessionRejected{SlaveApiSessionFailure::masterSessionEnded, std::nullopt};
  EXPECT_FALSE(awaitTask(world.provider->current()));
  EXPECT_TRUE(world.link.removed.empty());
  world.provider->clearIssue();

  world.source->next = SlaveApiSessionRejected{SlaveApiSessionFailure::pairingRevoked, std::nullopt};
  // The refusal travels from the provider to the bootstrapper, which calls markRemoved with the
  // pairing's master. The link then emits removed, and that status makes the watch declare the
  // loss.
  EXPECT_FALSE(awaitTask(world.provider->current()));
  ASSERT_TRUE(testing::waitUntil([&] { return !world.link.removed.empty(); }));
  EXPECT_EQ(world.link.removed, std::vector<QString>{QStringLiteral("master-1")});
  ASSERT_TRUE(world.waitLost());
}

}  // namespace
}  // namespace oklavo
