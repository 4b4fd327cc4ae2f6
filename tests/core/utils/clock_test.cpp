/*
 * Checks the hand-driven test clock, the real system timers and the way a default clock is
 * replaced. With the manual clock, time stands still until advance() is called, which runs the due
 * actions on the way, so exact times can be asserted. A timer lives as long as its handle unless
 * it is detached, which is why the tests keep handles in variables they hardly use. The system
 * timers need a running event loop and are checked by waiting instead.
 */
#include "core/utils/clock.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;

TEST(ManualClock, FiresDueTimersInOrderWithTheClockAtTheirDueTime) {
  testing::ManualClock clock;
  const QDateTime start = clock.now();
  QStringList fired;
  // Notes the name with the time the action sees. The name is captured by value, as the parameter
  // is gone when the timer fires.
  const auto at = [&](const char* name) {
    return [&, name] { fired << QStringLiteral("%1@%2").arg(QLatin1String(name)).arg(clock.steadyMs()); };
  };
  // Started out of order on purpose: due time decides, and only the two 20ms timers fall back to
  // their starting order.
  TimerHandle late = clock.singleShot(30ms, at("late"));
  TimerHandle early = clock.singleShot(10ms, at("early"));
  TimerHandle tieA = clock.singleShot(20ms, at("tieA"));
  TimerHandle tieB = clock.singleShot(20ms, at("tieB"));
  clock.advance(9ms);
  EXPECT_TRUE(fired.isEmpty());
  // Goes from 9 to 109 in one step, yet each action must see its own due time, such as 10 for
  // "early", and not 109.
  clock.advance(100ms);
  EXPECT_EQ(fired, (QStringList{"early@10", "tieA@20", "tieB@20", "late@30"}));
  EXPECT_EQ(clock.steadyMs(), 109);
  EXPECT_EQ(clock.now(), start.addMSecs(109));
  EXPECT_FALSE(late.isActive());
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(ManualClock, CancelledDroppedAndDetachedHandles) {
  testing::ManualClock clock;
  int cancelled = 0, dropped = 0, detached = 0;
  TimerHandle a = clock.singleShot(10ms, [&] { ++cancelled; });
  a.cancel();
  { TimerHandle b = clock.singleShot(10ms, [&] { ++dropped; }); }
  clock.singleShot(10ms, [&] { ++detached; }).detach();
  // Moving a handle over another one stops the one it replaces.
  TimerHandle c = clock.singleShot(10ms, [&] { ++dropped; });
  c = clock.singleShot(10ms, [&] { ++detached; });
  // What remains is the detached timer and the one that replaced c.
  EXPECT_EQ(clock.pendingTimers(), 2);
  EXPECT_EQ(clock.nextDueIn(), 10);
  clock.advance(10ms);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(detached, 2);
}

TEST(ManualClock, RepeatingTimersAndTimersStartedByAnAction) {
  testing::ManualClock clock;
  QList<qint64> ticks;
  QList<qint64> chained;
  TimerHandle tick = clock.repeating(25ms, [&] { ticks << clock.steadyMs(); });
  // Declared outside the action, because a handle local to it would cancel the chained timer on
  // return.
  TimerHandle next;
  TimerHandle first = clock.singleShot(10ms, [&] {
    chained << clock.steadyMs();
    next = clock.singleShot(5ms, [&] { chained << clock.steadyMs(); });
  });
  // The timer started at 10 is due at 15, inside the same advance, and must still fire there.
  clock.advance(100ms);
  EXPECT_EQ(ticks, (QList<qint64>{25, 50, 75, 100}));
  EXPECT_EQ(chained, (QList<qint64>{10, 15}));
  tick.cancel();
  clock.advance(100ms);
  EXPECT_EQ(ticks.size(), 4);
}

TEST(ManualClock, SetNowMovesTheWallClockOnly) {
  testing::ManualClock clock;
  int fired = 0;
  TimerHandle t = clock.singleShot(1s, [&] { ++fired; });
  const QDateTime evening(QDate(2026, 3, 14), QTime(22, 0), Qt::LocalTime);
  // A jump of the wall clock must not trigger the timer or shift its due time.
  clock.setNow(evening);
  EXPECT_EQ(clock.now(), evening);
  EXPECT_EQ(fired, 0);
  clock.advance(1s);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(clock.now(), evening.addSecs(1));
}

TEST(SleepFor, FinishesWhenItsTimeHasComeAndNotBefore) {
  testing::ManualClock clock;
  bool done = false;
  // The coroutine takes its data as parameters, not captures, because the lambda object is
  // destroyed after this statement while the coroutine is still suspended.
  auto task = [](TimerSource& timers, bool& flag) -> QCoro::Task<void> {
    co_await sleepFor(timers, 500ms);
    flag = true;
  }(clock, done);
  clock.advance(499ms);
  EXPECT_FALSE(done);
  clock.advance(1ms);
  EXPECT_TRUE(done);
  testing::awaitTask(std::move(task), 1s);
}

// The system timers: a timer fires on the event loop, a cancelled one never.
TEST(SystemTimers, FireOnTheEventLoopAndStopWhenCancelled) {
  int fired = 0, stopped = 0, repeated = 0;
  TimerHandle once = systemTimers().singleShot(1ms, [&] { ++fired; });
  TimerHandle cancelled = systemTimers().singleShot(1ms, [&] { ++stopped; });
  cancelled.cancel();
  // Cancels itself from within its own action, which must be allowed and prevent a fourth run.
  TimerHandle again = systemTimers().repeating(1ms, [&] {
    if (++repeated == 3) again.cancel();
  });
  ASSERT_TRUE(testing::waitUntil([&] { return fired == 1 && repeated == 3; }, 5s));
  EXPECT_FALSE(once.isActive());
  EXPECT_FALSE(again.isActive());
  // Gives the cancelled timers a chance to fire wrongly before the counts are checked.
  testing::drainEvents();
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(repeated, 3);
  EXPECT_GE(systemClock().steadyMs(), 0);
}

TEST(DefaultTime, AnOverrideReplacesTheDefaultForItsLifetime) {
  testing::ManualClock outer;
  testing::ManualClock inner;
  EXPECT_EQ(&clockOr(nullptr), &systemClock());
  {
    const DefaultTimeOverride first(outer, outer);
    {
      // Overrides nest: the inner one wins while it lives, and its end brings back the outer one.
      // A clock passed explicitly wins over both.
      const DefaultTimeOverride second(inner, inner);
      EXPECT_EQ(&clockOr(nullptr), &inner);
      EXPECT_EQ(&timersOr(nullptr), &inner);
    }
    EXPECT_EQ(&clockOr(nullptr), &outer);
    EXPECT_EQ(&clockOr(&inner), &inner);
  }
  EXPECT_EQ(&timersOr(nullptr), &systemTimers());
}

}  // namespace
}  // namespace oklavo
