/*
 * Turns each reason to look at a hub connection into one action or none. A call to request first
 * drops bursts, then notes a network change, takes a snapshot through the hooks, lets decide
 * choose and carries out the choice. Retries go through scheduleRetry, whose timer comes back into
 * request as backoffTimer. The owner must report onAttemptStarted and onConnected, because the
 * attempt's age, the epoch comparison and the reset of the retry count rest on them.
 */
#include "core/hub/hub_reconnect.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

#include "core/utils/project_logger.h"

namespace oklavo::hub {

QString hubTriggerName(HubTrigger trigger) {
  switch (trigger) {
    case HubTrigger::networkPath: return QStringLiteral("networkPath");
    case HubTrigger::resumed: return QStringLiteral("resumed");
    case HubTrigger::sibling: return QStringLiteral("sibling");
    case HubTrigger::button: return QStringLiteral("button");
    case HubTrigger::tokenAvailable: return QStringLiteral("tokenAvailable");
    case HubTrigger::closed: return QStringLiteral("closed");
    case HubTrigger::heartbeatFailure: return QStringLiteral("heartbeatFailure");
    case HubTrigger::backoffTimer: return QStringLiteral("backoffTimer");
  }
  return {};
}

bool isCoalesced(HubTrigger trigger) {
  return trigger == HubTrigger::networkPath || trigger == HubTrigger::resumed || trigger == HubTrigger::sibling;
}

QString hubActionName(HubActionKind action) {
  switch (action) {
    case HubActionKind::ignore: return QStringLiteral("ignore");
    case HubActionKind::join: return QStringLiteral("join");
    case HubActionKind::probe: return QStringLiteral("probe");
    case HubActionKind::restartAttempt: return QStringLiteral("restartAttempt");
    case HubActionKind::attemptNow: return QStringLiteral("attemptNow");
    case HubActionKind::attemptAfterJitter: return QStringLiteral("attemptAfterJitter");
  }
  return {};
}

QString HubDecision::toString() const {
  return QStringLiteral("HubDecision(%1, probe=%2, reset=%3)")
      .arg(hubActionName(action), probe ? QStringLiteral("%1ms").arg(probe->count()) : QStringLiteral("null"),
           reset ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace PersistentHubReconnectDecision {

namespace {
constexpr qint64 kOneSecondUs = 1'000'000;
constexpr qint64 kTwoSecondsUs = 2'000'000;

HubDecision act(HubActionKind action, bool reset = false) { return HubDecision{action, std::nullopt, reset}; }
HubDecision probe() { return HubDecision{HubActionKind::probe, PersistentHubReconnectController::kProbeTimeout, false}; }

HubDecision decideConnecting(const HubSnapshot& s, HubTrigger trigger) {
  const qint64 age = s.attemptAgeUs.value_or(0);
  switch (trigger) {
    case HubTrigger::networkPath:
    case HubTrigger::resumed:
      // request raises the epoch before it takes the snapshot, so an attempt begun before this
      // network change is older. Begun in epoch 3 and seen in epoch 4, it is restarted at an age
      // of 1.2 s but joined at 0.4 s.
      if (s.attemptEpoch.value_or(0) < s.epoch && age >= kOneSecondUs) return act(HubActionKind::restartAttempt, true);
      return act(HubActionKind::join);
    case HubTrigger::button:
      if (age >= kTwoSecondsUs) return act(HubActionKind::restartAttempt, true);
      return act(HubActionKind::join);
    default:
      // A close or heartbeat failure needs no retry here, since the running attempt reports its
      // own failure and schedules one.
      return act(HubActionKind::join);
  }
}
}  // namespace

HubDecision decide(const HubSnapshot& s, HubTrigger trigger) {
  if (s.blocked) return act(HubActionKind::ignore);
  if (s.phase == HubPhase::connecting) return decideConnecting(s, trigger);
  switch (trigger) {
    case HubTrigger::networkPath:
    case HubTrigger::resumed:
    case HubTrigger::button:
      // A hub that looks connected may sit on a dead link, so it is probed before anything is torn
      // down.
      return s.phase == HubPhase::connected ? probe() : act(HubActionKind::attemptNow, true);
    case HubTrigger::sibling:
      if (s.phase == HubPhase::connected) return probe();
      // The sibling trigger leaves a running back-off in place, while networkPath, resumed and
      // button cut it short.
      if (s.phase == HubPhase::backoffWaiting) return act(HubActionKind::join);
      return act(HubActionKind::attemptNow, true);
    case HubTrigger::tokenAvailable:
      return s.phase == HubPhase::connected ? act(HubActionKind::ignore) : act(HubActionKind::attemptNow, true);
    case HubTrigger::closed:
    case HubTrigger::heartbeatFailure:
      return s.phase == HubPhase::backoffWaiting ? act(HubActionKind::join) : act(HubActionKind::attemptAfterJitter);
    case HubTrigger::backoffTimer:
      // No reset here: the count must survive from one timed retry to the next, or the delays
      // would never grow.
      return s.phase == HubPhase::connected ? act(HubActionKind::ignore) : act(HubActionKind::attemptNow);
  }
  return act(HubActionKind::ignore);
}

}  // namespace PersistentHubReconnectDecision

ReconnectBackoffPolicy::ReconnectBackoffPolicy(std::function<double()> random) : random_(std::move(random)) {
  if (!random_) random_ = [] { return QRandomGenerator::global()->generateDouble(); };
}

qint64 ReconnectBackoffPolicy::delayForAttemptUs(int attempt) const {
  const double u = random_();
  if (attempt <= 1) return qint64(std::llround(u * 1'000'000.0));
  // Attempt 2 gives a cap of 1 s and a delay of 0.5 to 1 s; attempt 7 gives 32 s, cut to 30 s, so
  // 15 to 30 s. Limiting the exponent to 30 keeps the shift and the product within 64 bits for
  // large counts.
  const int exponent = std::min(attempt - 2, 30);
  const qint64 cap = std::min<qint64>(30'000'000, (qint64(1) << exponent) * 1'000'000);
  return qint64(std::llround(double(cap) / 2.0 + u * double(cap) / 2.0));
}

void PersistentHubRetryScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> callback) {
  timer_.cancel();
  auto state = std::make_shared<std::function<void()>>(std::move(callback));
  timer_ = timers_.singleShot(delay, [this, state] {
    // No longer pending when the callback looks at the hub.
    timer_.detach();
    (*state)();
  });
}

PersistentHubReconnectController::PersistentHubReconnectController(Hooks hooks, Clock* clock, TimerSource* timers,
                                                                   std::function<double()> random)
    : hooks_(std::move(hooks)),
      clock_(clockOr(clock)),
      timers_(timersOr(timers)),
      scheduler_(timers_),
      backoff_(std::move(random)) {}

HubSnapshot PersistentHubReconnectController::snapshot() const {
  HubSnapshot s;
  // The first match wins, so a retry timer still pending while an attempt runs does not show as
  // backoffWaiting.
  if (hooks_.isConnected && hooks_.isConnected()) {
    s.phase = HubPhase::connected;
  } else if (hooks_.isConnecting && hooks_.isConnecting()) {
    s.phase = HubPhase::connecting;
  } else if (scheduler_.pending()) {
    s.phase = HubPhase::backoffWaiting;
  } else {
    s.phase = HubPhase::idle;
  }
  s.blocked = hooks_.isBlocked && hooks_.isBlocked();
  s.epoch = epoch_;
  s.attemptEpoch = attemptEpoch_;
  s.attemptAgeUs = currentAttemptAgeUs();
  return s;
}

std::optional<qint64> PersistentHubReconnectController::currentAttemptAgeUs() const {
  // attemptStartMs_ stays set after an attempt ends, so the isConnecting hook decides whether
  // there is an age to report.
  if (!(hooks_.isConnecting && hooks_.isConnecting()) || !attemptStartMs_) return std::nullopt;
  return (clock_.steadyMs() - *attemptStartMs_) * 1000;
}

void PersistentHubReconnectController::request(HubTrigger trigger) {
  if (isCoalesced(trigger)) {
    const qint64 now = clock_.steadyMs();
    // The window counts from the last trigger let through: of triggers at 0, 200 and 310 ms only
    // the second is dropped. A dropped one does not raise the epoch either.
    if (lastCoalescedMs_ && now - *lastCoalescedMs_ < kCoalescingWindow.count()) return;
    lastCoalescedMs_ = now;
  }
  if (trigger == HubTrigger::networkPath || trigger == HubTrigger::resumed) {
    ++epoch_;
    retryCount_ = 0;
  }
  const HubDecision decision = PersistentHubReconnectDecision::decide(snapshot(), trigger);
  ProjectLogger::info(lcHubs(), QStringLiteral("%1: %2 -> %3").arg(hooks_.hubName, hubTriggerName(trigger), decision.toString()));
  switch (decision.action) {
    case HubActionKind::ignore:
    case HubActionKind::join:
      return;
    case HubActionKind::probe:
      if (hooks_.probe) hooks_.probe(decision.probe.value_or(kProbeTimeout), trigger);
      return;
    case HubActionKind::restartAttempt:
      scheduler_.cancel();
      if (decision.reset) retryCount_ = 0;
      if (hooks_.restart) hooks_.restart();
      return;
    case HubActionKind::attemptNow:
      scheduler_.cancel();
      if (decision.reset) retryCount_ = 0;
      if (hooks_.connect) hooks_.connect();
      return;
    case HubActionKind::attemptAfterJitter:
      scheduleRetry();
      return;
  }
}

void PersistentHubReconnectController::scheduleRetry() {
  // Some callers reach this without going through decide, so the block is tested again. A retry
  // already waiting is kept, and the count then stays as it is.
  if (hooks_.isBlocked && hooks_.isBlocked()) return;
  if (scheduler_.pending()) return;
  ++retryCount_;
  const qint64 delayUs = backoff_.delayForAttemptUs(retryCount_);
  // Rounded to the nearest millisecond: 1499 us gives 1 ms, 1500 us gives 2 ms.
  const auto delay = std::chrono::milliseconds((delayUs + 500) / 1000);
  ProjectLogger::info(lcHubs(), QStringLiteral("%1: retry %2 in %3 ms").arg(hooks_.hubName).arg(retryCount_).arg(delay.count()));
  scheduler_.schedule(delay, [this] { request(HubTrigger::backoffTimer); });
}

void PersistentHubReconnectController::onAttemptStarted() {
  scheduler_.cancel();
  stableTimer_.cancel();
  // decideConnecting compares this with the current epoch to tell whether the network changed
  // after the attempt began.
  attemptEpoch_ = epoch_;
  attemptStartMs_ = clock_.steadyMs();
}

void PersistentHubReconnectController::onConnected() {
  scheduler_.cancel();
  stableTimer_.cancel();
  // A link lost after 5 s cancels this timer, so the retry after the fourth counts as the fifth
  // and keeps its longer delay.
  stableTimer_ = timers_.singleShot(kStableConnection, [this] {
    retryCount_ = 0;
    stableTimer_.detach();
  });
}

void PersistentHubReconnectController::cancelPending() {
  scheduler_.cancel();
  stableTimer_.cancel();
}

}  // namespace oklavo::hub
