/*
 * Checks the wrappers that keep an error thrown by a user action from reaching the caller and turn
 * it into one log line with the action's name. The plain wrapper runs the action on the spot; the
 * async one returns a task that finishes once the action's own task has. ErrorLineCapture collects
 * the lines, and a manual clock holds async actions at their sleep until the test advances it.
 */
#include "core/utils/guarded_action.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/utils/clock.h"
#include "tests/support/async.h"
#include "tests/support/error_line_capture.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;

TEST(GuardedActionTest, RunsTheActionAndLogsNothingOnSuccess) {
  testing::ErrorLineCapture capture;
  int runs = 0;
  auto callback = guarded(QStringLiteral("SepetUrunSil"), [&] { ++runs; });
  callback();
  callback();
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(capture.captured().isEmpty());
}

TEST(GuardedActionTest, AThrownErrorBecomesOneLogLine) {
  testing::ErrorLineCapture capture;
  auto callback = guarded(QStringLiteral("SepetMiktarAzalt"), [] { throw std::runtime_error("stok yok"); });
  EXPECT_NO_THROW(callback());
  EXPECT_EQ(capture.captured(), QStringList{QStringLiteral("UserAction[SepetMiktarAzalt] hata: stok yok")});
}

TEST(GuardedActionTest, ErrorsThatAreNoStdExceptionAreLoggedToo) {
  testing::ErrorLineCapture capture;
  // A thrown QString supplies the message itself, while a type with no usable text, such as int,
  // is logged with a fixed phrase.
  guarded(QStringLiteral("A"), [] { throw QStringLiteral("metin hatası"); })();
  guarded(QStringLiteral("B"), [] { throw 42; })();
  EXPECT_EQ(capture.captured(), (QStringList{QStringLiteral("UserAction[A] hata: metin hatası"),
                                             QStringLiteral("UserAction[B] hata: bilinmeyen hata")}));
}

// The coroutine keeps the reference and the raw pointer across its sleep, so the timer source and
// the message text must outlive it; callers pass a string literal.
QCoro::Task<void> failAfter(TimerSource& timers, std::chrono::milliseconds delay, const char* message) {
  co_await sleepFor(timers, delay);
  throw std::runtime_error(message);
}

TEST(GuardedActionTest, AsyncActionIsAwaitedAndItsErrorLogged) {
  testing::ErrorLineCapture capture;
  testing::ManualClock clock;
  auto callback =
      guardedAsync(QStringLiteral("OdemeAlTablet"), [&] { return failAfter(clock, 10ms, "ödeme reddedildi"); });
  QCoro::Task<void> running = callback();
  // The action is suspended in its sleep here, so there is no error to log yet.
  EXPECT_TRUE(capture.captured().isEmpty());
  clock.advance(10ms);
  EXPECT_NO_THROW(testing::awaitTask(std::move(running), 2s));
  EXPECT_EQ(capture.captured(), QStringList{QStringLiteral("UserAction[OdemeAlTablet] hata: ödeme reddedildi")});
}

TEST(GuardedActionTest, AsyncActionRunsToItsEndWhenTheTaskIsDropped) {
  testing::ErrorLineCapture capture;
  testing::ManualClock clock;
  bool finished = false;
  {
    // The captures of a lambda coroutine live in the lambda object, not in the coroutine frame.
    // The body uses them after the sleep, when callback is already gone, so the wrapper has to
    // keep the action alive until it ends.
    auto callback = guardedAsync(QStringLiteral("MusteriIslemSec"), [&]() -> QCoro::Task<void> {
      co_await sleepFor(clock, 10ms);
      finished = true;
      throw std::runtime_error("geç hata");
    });
    // A UI handler fires and forgets; the callback itself goes away too.
    (void)callback();
  }
  EXPECT_FALSE(finished);
  clock.advance(10ms);
  // There is no task left to await, so the test polls. It waits for the log line as well, because
  // finished is set before the throw.
  EXPECT_TRUE(testing::waitUntil([&] { return finished && !capture.captured().isEmpty(); }, 2s));
  EXPECT_EQ(capture.captured(), QStringList{QStringLiteral("UserAction[MusteriIslemSec] hata: geç hata")});
}

}  // namespace
}  // namespace oklavo
