/*
 * Drives a debouncer from a manual clock, so each test decides exactly when a delay runs out. The
 * debouncer takes its timers from that clock and keeps pending actions by string key: a new call
 * on a key restarts that key's delay and replaces its argument, while other keys are left alone.
 * Actions run inside clock.advance(), so expectations right after an advance already see their
 * effect.
 */
#include "core/utils/debounce_mixin.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;

TEST(DebounceMixinTest, TypingFastRunsOneSearchWithTheWholeTextAfterTheLastKeystroke) {
  testing::ManualClock clock;
  DebounceMixin debounce(&clock);
  QStringList searches;
  qint64 lastKeyAt = -1;
  qint64 firedAt = -1;
  const auto search = [&](const QString& text) {
    firedAt = clock.steadyMs();
    searches.append(text);
  };
  const QString typed = QStringLiteral("kahve");
  // Keys land 10 ms apart, well inside the 100 ms delay, so each call replaces the one before it.
  // With the last key at 40 ms, the loop ends at 50 ms, the 89 ms step reaches 139 ms and one more
  // millisecond reaches 140 ms, exactly 100 ms after that key.
  for (qsizetype i = 1; i <= typed.size(); ++i) {
    debounce.debounceWithParam(QStringLiteral("parking_search"), 100ms, search, typed.left(i));
    lastKeyAt = clock.steadyMs();
    clock.advance(10ms);
  }
  EXPECT_TRUE(searches.isEmpty());
  clock.advance(89ms);
  EXPECT_TRUE(searches.isEmpty()) << "fired before the delay after the last key";
  clock.advance(1ms);
  EXPECT_EQ(searches, QStringList{typed});
  EXPECT_EQ(firedAt - lastKeyAt, 100);
  // A whole further second shows that none of the four replaced calls left a timer behind.
  clock.advance(1s);
  EXPECT_EQ(searches, QStringList{typed});
}

TEST(DebounceMixinTest, KeysAreIndependent) {
  testing::ManualClock clock;
  DebounceMixin debounce(&clock);
  QStringList fired;
  const auto record = [&](const QString& what) { fired.append(what); };
  debounce.debounceWithParam(QStringLiteral("customer_search"), 20ms, record, QStringLiteral("müşteri"));
  debounce.debounceWithParam(QStringLiteral("password_validation"), 30ms, record, QStringLiteral("parola"));
  clock.advance(20ms);
  EXPECT_EQ(fired, QStringList{QStringLiteral("müşteri")});
  clock.advance(10ms);
  EXPECT_EQ(fired, (QStringList{QStringLiteral("müşteri"), QStringLiteral("parola")}));
}

TEST(DebounceMixinTest, CancelledAndDisposedTimersNeverFire) {
  testing::ManualClock clock;
  QStringList fired;
  const auto record = [&](const QString& what) { fired.append(what); };
  {
    DebounceMixin debounce(&clock);
    debounce.debounceWithParam(QStringLiteral("a"), 20ms, record, QStringLiteral("a"));
    debounce.debounceWithParam(QStringLiteral("b"), 20ms, record, QStringLiteral("b"));
    debounce.debounceWithParam(QStringLiteral("c"), 20ms, record, QStringLiteral("c"));
    debounce.cancelDebounce(QStringLiteral("a"));
    // Cancelling a key that has no timer must leave the others untouched.
    debounce.cancelDebounce(QStringLiteral("unknown"));
    clock.advance(60ms);
    // Both are due at the same moment, and they run in the order they were scheduled.
    EXPECT_EQ(fired, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));

    debounce.debounceWithParam(QStringLiteral("d"), 20ms, record, QStringLiteral("d"));
    debounce.debounceWithParam(QStringLiteral("e"), 20ms, record, QStringLiteral("e"));
    debounce.dispose();
    debounce.debounceWithParam(QStringLiteral("f"), 20ms, record, QStringLiteral("f"));
  }  // destroyed with "f" pending
  EXPECT_EQ(clock.pendingTimers(), 0);
  clock.advance(60ms);
  EXPECT_EQ(fired, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(DebounceMixinTest, AnActionMayDebounceItsOwnKeyAgain) {
  testing::ManualClock clock;
  DebounceMixin debounce(&clock);
  int runs = 0;
  // A std::function rather than auto, because the lambda has to name itself to schedule the next
  // run.
  std::function<void(int)> step = [&](int n) {
    ++runs;
    if (n < 3) debounce.debounceWithParam(QStringLiteral("retry"), 5ms, step, n + 1);
  };
  debounce.debounceWithParam(QStringLiteral("retry"), 5ms, step, 1);
  // One advance must also run timers that are set while it is under way: the runs fall at 5, 10
  // and 15 ms with n = 1, 2 and 3, and the third schedules nothing more.
  clock.advance(15ms);
  EXPECT_EQ(runs, 3);
  clock.advance(30ms);
  EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace oklavo
