/*
 * Checks the rules by which a hub connection is probed, retried, restarted or left alone, with a
 * manual clock in place of real time. The first tests call the decision table and the back-off
 * policy directly; the next give triggers to a controller whose hooks only read and count in a
 * plain struct. One level up, a coordinator turns network, resume and link events into triggers,
 * which fake hubs record. The last test takes the network monitor alone, which gathers changes
 * into one numbered signal per 300 ms window. Due work runs inside clock.advance, so the order of
 * events and advances is part of each case.
 */
#include "core/hub/hub_reconnect.h"

#include <gtest/gtest.h>

#include "core/hub/hub_connectivity_coordinator.h"
#include "tests/support/async.h"
#include "testing/connectivity/scripted_connectivity.h"
#include "tests/support/manual_clock.h"

namespace oklavo::hub {
namespace {

using namespace std::chrono_literals;
using oklavo::testing::ManualClock;
using A = HubActionKind;
using P = HubPhase;
using T = HubTrigger;

HubDecision d(A action, bool reset = false) { return HubDecision{action, std::nullopt, reset}; }
const HubDecision kProbe{A::probe, 3000ms, false};

TEST(HubReconnectDecisionTest, Table) {
  struct Case {
    P phase;
    T trigger;
    HubDecision expected;
    // Microseconds, so 2'000'000 is 2 s. The rows sit on both sides of a limit: a button press
    // joins an attempt aged 1.9 s and restarts one aged 2 s, while a sibling's trigger joins even
    // at 9 s.
    std::optional<qint64> ageUs = std::nullopt;
    // Compared with epoch: 0 against 1 is an attempt begun before the latest network change, 1
    // against 1 a current one, which a resume joins even at 1 s.
    std::optional<int> attemptEpoch = std::nullopt;
    int epoch = 1;
  };
  const std::vector<Case> cases = {
      {P::connected, T::networkPath, kProbe},
      {P::connected, T::resumed, kProbe},
      {P::connected, T::sibling, kProbe},
      {P::connected, T::button, kProbe},
      {P::connected, T::tokenAvailable, d(A::ignore)},
      {P::connected, T::closed, d(A::attemptAfterJitter)},
      {P::connected, T::heartbeatFailure, d(A::attemptAfterJitter)},
      {P::connected, T::backoffTimer, d(A::ignore)},
      // An attempt of an older epoch is restarted from 1 s on.
      {P::connecting, T::networkPath, d(A::join), 999'999, 0},
      {P::connecting, T::networkPath, d(A::restartAttempt, true), 1'000'000, 0},
      {P::connecting, T::resumed, d(A::join), 1'000'000, 1},
      {P::connecting, T::button, d(A::join), 1'900'000},
      {P::connecting, T::button, d(A::restartAttempt, true), 2'000'000},
      {P::connecting, T::sibling, d(A::join), 9'000'000},
      {P::connecting, T::tokenAvailable, d(A::join)},
      {P::connecting, T::closed, d(A::join)},
      {P::connecting, T::backoffTimer, d(A::join)},
      {P::backoffWaiting, T::networkPath, d(A::attemptNow, true)},
      {P::backoffWaiting, T::sibling, d(A::join)},
      {P::backoffWaiting, T::button, d(A::attemptNow, true)},
      {P::backoffWaiting, T::tokenAvailable, d(A::attemptNow, true)},
      {P::backoffWaiting, T::closed, d(A::join)},
      {P::backoffWaiting, T::backoffTimer, d(A::attemptNow)},
      {P::idle, T::resumed, d(A::attemptNow, true)},
      {P::idle, T::sibling, d(A::attemptNow, true)},
      {P::idle, T::tokenAvailable, d(A::attemptNow, true)},
      {P::idle, T::closed, d(A::attemptAfterJitter)},
      {P::idle, T::heartbeatFailure, d(A::attemptAfterJitter)},
      {P::idle, T::backoffTimer, d(A::attemptNow)},
  };
  for (const auto& c : cases) {
    // The snapshot takes the attempt epoch before the age, the reverse of Case. Both are optional
    // integers, so a swap could go unnoticed by the compiler.
    HubSnapshot s{c.phase, false, c.epoch, c.attemptEpoch, c.ageUs};
    EXPECT_EQ(PersistentHubReconnectDecision::decide(s, c.trigger), c.expected)
        << hubTriggerName(c.trigger).toStdString() << " in phase " << int(c.phase) << " gave "
        << PersistentHubReconnectDecision::decide(s, c.trigger).toString().toStdString();
  }
  // Blocked: every trigger is ignored, the back-off timer's too.
  for (T trigger : {T::networkPath, T::button, T::tokenAvailable, T::closed, T::backoffTimer}) {
    for (P phase : {P::connected, P::connecting, P::backoffWaiting, P::idle}) {
      EXPECT_EQ(PersistentHubReconnectDecision::decide(HubSnapshot{phase, true, 0, {}, {}}, trigger), d(A::ignore));
    }
  }
}

TEST(ReconnectBackoffPolicyTest, DelaysStayInTheirRanges) {
  // Entry n - 1 belongs to attempt n. From the second attempt on, the upper bound doubles from 1 s
  // and the lower is half of it; after 16 s the next doubling would be 32 s, so the cap of 30 s
  // holds and the range stays at 15 to 30 s.
  const std::vector<std::pair<qint64, qint64>> ranges = {{0, 1'000'000},          {500'000, 1'000'000},
                                                         {1'000'000, 2'000'000},  {2'000'000, 4'000'000},
                                                         {4'000'000, 8'000'000},  {8'000'000, 16'000'000},
                                                         {15'000'000, 30'000'000}, {15'000'000, 30'000'000}};
  for (double u : {0.0, 0.5, 0.999999}) {
    ReconnectBackoffPolicy policy([u] { return u; });
    for (std::size_t n = 1; n <= ranges.size(); ++n) {
      const qint64 delay = policy.delayForAttemptUs(int(n));
      EXPECT_GE(delay, ranges[n - 1].first) << "attempt " << n << " u " << u;
      EXPECT_LE(delay, ranges[n - 1].second) << "attempt " << n << " u " << u;
    }
  }
  EXPECT_EQ(ReconnectBackoffPolicy([] { return 0.0; }).delayForAttemptUs(40), 15'000'000);
}

// The controller reads the flags and raises the counters through its hooks. Nothing joins the two:
// a connect call leaves connected false, so a test that needs another phase sets the flag itself.
struct FakeHubState {
  bool connected = false;
  bool connecting = false;
  bool blocked = false;
  int connects = 0;
  int restarts = 0;
  int probes = 0;
};

class ReconnectControllerTest : public ::testing::Test {
 protected:
  // The clock serves both as time source and as timer source, so one advance moves ages and fires
  // retries together. The fixed 0.5 puts each back-off delay in the middle of its range.
  ReconnectControllerTest()
      : controller(PersistentHubReconnectController::Hooks{
                       .hubName = "TestHub",
                       .isBlocked = [this] { return hub.blocked; },
                       .isConnected = [this] { return hub.connected; },
                       .isConnecting = [this] { return hub.connecting; },
                       .probe = [this](std::chrono::milliseconds, HubTrigger) { ++hub.probes; },
                       .restart = [this] { ++hub.restarts; },
                       .connect = [this] { ++hub.connects; },
                   },
                   &clock, &clock, [] { return 0.5; }) {}
  ManualClock clock;
  FakeHubState hub;
  PersistentHubReconnectController controller;
};

TEST_F(ReconnectControllerTest, CoalescedTriggersShareOneWindow) {
  // With all flags false the hub counts as idle, so an accepted trigger connects at once. This one
  // opens the window at 0 ms; those at 100 and 200 ms are dropped and do not raise the epoch
  // either.
  controller.request(T::networkPath);
  clock.advance(100ms);
  controller.request(T::networkPath);
  clock.advance(100ms);
  controller.request(T::sibling);
  EXPECT_EQ(hub.connects, 1);
  EXPECT_EQ(controller.epoch(), 1);
  // The window is not extended by dropped triggers.
  clock.advance(100ms);
  controller.request(T::resumed);
  EXPECT_EQ(hub.connects, 2);
  EXPECT_EQ(controller.epoch(), 2);
}

TEST_F(ReconnectControllerTest, RetriesBackOffAndAStableConnectionResetsTheCount) {
  // Midpoints of the policy's ranges: the second attempt's 0.5 to 1 s gives 750 ms, and the capped
  // 15 to 30 s gives 22.5 s from the seventh on.
  const std::vector<qint64> expectedMs = {500, 750, 1500, 3000, 6000, 12000, 22500, 22500};
  for (std::size_t i = 0; i < expectedMs.size(); ++i) {
    controller.scheduleRetry();
    // A second schedule while one is pending changes nothing.
    controller.scheduleRetry();
    EXPECT_EQ(controller.retryCount(), int(i + 1));
    EXPECT_EQ(clock.nextDueIn(), expectedMs[i]);
    // A close while waiting joins the pending retry.
    controller.request(T::closed);
    EXPECT_EQ(controller.retryCount(), int(i + 1));
    clock.advance(expectedMs[i]);
    EXPECT_EQ(hub.connects, int(i + 1));
  }
  // The fake connect never sets this flag, so the test does. The count of 8 must outlive the
  // connection's first 29 s and clears at 30 s; clearing it on connect would let a hub that drops
  // again soon start over with short delays.
  hub.connected = true;
  controller.onConnected();
  clock.advance(29s);
  EXPECT_EQ(controller.retryCount(), 8);
  clock.advance(1s);
  EXPECT_EQ(controller.retryCount(), 0);
}

TEST_F(ReconnectControllerTest, BlockedHubSchedulesNothing) {
  hub.blocked = true;
  controller.scheduleRetry();
  controller.request(T::button);
  controller.request(T::backoffTimer);
  EXPECT_FALSE(controller.retryPending());
  EXPECT_EQ(hub.connects, 0);
}

TEST_F(ReconnectControllerTest, AttemptAgeDecidesARestart) {
  controller.onAttemptStarted();
  hub.connecting = true;
  clock.advance(1900ms);
  controller.request(T::button);
  EXPECT_EQ(hub.restarts, 0);
  clock.advance(100ms);
  EXPECT_EQ(controller.currentAttemptAgeUs(), 2'000'000);
  // This press comes 100 ms after one that only joined the attempt. It must still count, so a
  // joined press may not swallow the next.
  controller.request(T::button);
  EXPECT_EQ(hub.restarts, 1);
  hub.connecting = false;
  EXPECT_EQ(controller.currentAttemptAgeUs(), std::nullopt);
}

class FakeManagedHub : public ManagedHub {
 public:
  explicit FakeManagedHub(QString name) : name_(std::move(name)) {}
  QString hubName() const override { return name_; }
  std::optional<qint64> currentAttemptAgeUs() const override { return age; }
  void verifyLiveness(HubTrigger trigger) override { triggers.push_back(trigger); }
  std::vector<HubTrigger> triggers;
  std::optional<qint64> age;

 private:
  QString name_;
};

class CoordinatorTest : public ::testing::Test {
 protected:
  CoordinatorTest()
      : monitor(network, &clock), coordinator({&sales, &basket, &collection}, &monitor, &clock) {}

  // Some connection (Wi-Fi) or none.
  void connectivity(bool on) { on ? network->set({ConnectionKind::wifi}) : network->lose(); }
  int subscriptions() const { return network->listenerCount(); }

  ManualClock clock;
  std::shared_ptr<oklavo::testing::ScriptedConnectivity> network =
      std::make_shared<oklavo::testing::ScriptedConnectivity>(ConnectionKinds{ConnectionKind::none});
  FakeManagedHub sales{"SalesPersistentHub"};
  FakeManagedHub basket{"BasketPersistentHub"};
  FakeManagedHub collection{"CollectionPersistentHub"};
  NetworkPathMonitor monitor;
  HubConnectivityCoordinator coordinator;
};

TEST_F(CoordinatorTest, ResumeBeforeAndAfterStart) {
  // Before start a resume reaches the hubs at once and as tokenAvailable. After start it goes
  // through the monitor instead, so it arrives as resumed, and only when the 300 ms window has
  // passed.
  coordinator.onAppResumed();
  EXPECT_EQ(sales.triggers, std::vector<HubTrigger>{T::tokenAvailable});
  coordinator.start();
  coordinator.start();
  EXPECT_EQ(subscriptions(), 1);
  coordinator.onAppResumed();
  EXPECT_EQ(sales.triggers.size(), 1u);
  clock.advance(300ms);
  EXPECT_EQ(sales.triggers.back(), T::resumed);
  EXPECT_EQ(collection.triggers.back(), T::resumed);
}

TEST_F(CoordinatorTest, NetworkChangesAreMergedAndSpaced) {
  coordinator.start();
  connectivity(false);
  connectivity(true);
  clock.advance(100ms);
  connectivity(false);
  connectivity(true);
  clock.advance(200ms);
  EXPECT_EQ(basket.triggers, std::vector<HubTrigger>{T::networkPath});
  // Network events: 100 ms apart give one fan-out, 300 ms apart two.
  coordinator.onNetworkEvent();
  clock.advance(100ms);
  coordinator.onNetworkEvent();
  clock.advance(200ms);
  coordinator.onNetworkEvent();
  // One trigger from the monitor plus the events at 300 and 600 ms; the one at 400 ms falls within
  // the spacing.
  EXPECT_EQ(basket.triggers.size(), 3u);
  // A stopped coordinator's monitor emits nothing.
  connectivity(false);
  connectivity(true);
  oklavo::testing::awaitTask(coordinator.stop(), 5s);
  clock.advance(300ms);
  EXPECT_EQ(basket.triggers.size(), 3u);
  EXPECT_EQ(subscriptions(), 0);
}

TEST_F(CoordinatorTest, ALostHubMakesItsSiblingsCheckOncePerTwoSeconds) {
  coordinator.start();
  Q_EMIT sales.connectionLost();
  // The 2 s limit is shared by the hubs: basket's loss comes right after that of sales, so sales
  // is not asked to check, though it was another hub that was lost.
  Q_EMIT basket.connectionLost();
  EXPECT_TRUE(sales.triggers.empty());
  EXPECT_EQ(basket.triggers, std::vector<HubTrigger>{T::sibling});
  EXPECT_EQ(collection.triggers, std::vector<HubTrigger>{T::sibling});
  clock.advance(2s);
  Q_EMIT basket.connectionLost();
  EXPECT_EQ(sales.triggers, std::vector<HubTrigger>{T::sibling});
  EXPECT_EQ(basket.triggers.size(), 1u);
  // The linked till's relay gives every hub tokenAvailable; local nothing.
  coordinator.onLinkTransport(false);
  coordinator.onLinkTransport(true);
  EXPECT_EQ(collection.triggers.back(), T::tokenAvailable);
  EXPECT_EQ(collection.triggers.size(), 3u);
  coordinator.userRequestedReconnect();
  EXPECT_EQ(sales.triggers.back(), T::button);
}

TEST_F(CoordinatorTest, FreshConnectingAttemptIsUnderFiveSeconds) {
  EXPECT_FALSE(coordinator.hasFreshConnectingAttempt());
  // Exactly 5 s is no longer fresh. Below, one hub a microsecond under the limit is enough,
  // whatever the others say.
  basket.age = 5'000'000;
  EXPECT_FALSE(coordinator.hasFreshConnectingAttempt());
  collection.age = 4'999'999;
  EXPECT_TRUE(coordinator.hasFreshConnectingAttempt());
}

}  // namespace
}  // namespace oklavo::hub

namespace oklavo {
namespace {

using namespace std::chrono_literals;

TEST(NetworkPathMonitorTest, GainsAreMergedLossesMarkTheNextSignal) {
  oklavo::testing::ManualClock clock;
  auto network = std::make_shared<oklavo::testing::ScriptedConnectivity>(ConnectionKinds{ConnectionKind::none});
  NetworkPathMonitor monitor(network, &clock);
  std::vector<NetworkPathSignal> signals;
  QObject::connect(&monitor, &NetworkPathMonitor::pathSignal, [&](const NetworkPathSignal& s) { signals.push_back(s); });
  monitor.start();
  monitor.start();
  EXPECT_EQ(network->listenerCount(), 1) << "a second start subscribes nothing more";
  // Wi-Fi, then Ethernet 100 ms later: one signal, the later change, 300 ms
  // after the first; a repeat of the same kinds is no change.
  network->set({ConnectionKind::wifi});
  clock.advance(100ms);
  network->set({ConnectionKind::ethernet});
  network->set({ConnectionKind::ethernet});
  clock.advance(199ms);
  EXPECT_TRUE(signals.empty());
  clock.advance(1ms);
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_EQ(signals[0].source, NetworkPathSource::connectivityChange);
  // Wi-Fi made it 1 and Ethernet 2; the repeated set is not counted.
  EXPECT_EQ(signals[0].epoch, 2);
  EXPECT_FALSE(signals[0].suspect);
  EXPECT_EQ(signals[0].networkId, std::nullopt);
  // A loss then a gain: one suspect signal, two changes later; an empty
  // list is a loss too, and errors of the stream change nothing.
  network->set({});
  network->failStream();
  network->set({ConnectionKind::mobile, ConnectionKind::vpn});
  clock.advance(300ms);
  ASSERT_EQ(signals.size(), 2u);
  EXPECT_TRUE(signals[1].suspect);
  EXPECT_EQ(signals[1].epoch, 4);
  // A resume inside the window replaces the pending signal.
  network->lose();
  network->set({ConnectionKind::wifi});
  clock.advance(100ms);
  monitor.notifyResumed();
  // The replacing resume keeps the pending deadline: 100 + 200 ms after the gain, not 300 ms after
  // the resume.
  clock.advance(200ms);
  ASSERT_EQ(signals.size(), 3u);
  EXPECT_EQ(signals[2].source, NetworkPathSource::appResume);
  // Loss 5, gain 6, resume 7: a resume takes a number too, and numbers of replaced signals are
  // skipped for the listener.
  EXPECT_EQ(signals[2].epoch, 7);
  EXPECT_FALSE(signals[2].suspect) << "the loss went with the replaced signal";
  // Stopped inside the window: nothing is emitted, and nothing listens.
  network->lose();
  network->set({ConnectionKind::ethernet});
  monitor.stop();
  EXPECT_EQ(network->listenerCount(), 0);
  clock.advance(1s);
  EXPECT_EQ(signals.size(), 3u);
  // The counter survives the stop.
  monitor.start();
  monitor.notifyResumed();
  clock.advance(300ms);
  ASSERT_EQ(signals.size(), 4u);
  // The loss and gain before the stop took 8 and 9 without being emitted.
  EXPECT_EQ(signals[3].epoch, 10);
}

}  // namespace
}  // namespace oklavo
