#include "core/utils/next_emission.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <memory>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;

// Each new name is an emission of `objectNameChanged`.
void rename(QObject& object, int value) { object.setObjectName(QString::number(value)); }

// Waits until `value` reaches `target`, the way a screen waits for a state
// to settle, counting how often it woke up.
QCoro::Task<void> waitForValue(std::shared_ptr<QObject> emitter, const int* value, int target, int* wakeUps,
                               bool* finished) {
  while (*value < target) {
    co_await nextEmission(emitter.get(), &QObject::objectNameChanged);
    ++*wakeUps;
  }
  *finished = true;
}

TEST(NextEmissionTest, SeveralEmissionsBeforeTheLoopTurnsWakeTheWaiterOnce) {
  auto emitter = std::make_shared<QObject>();
  int value = 0;
  int wakeUps = 0;
  bool finished = false;
  waitForValue(emitter, &value, 2, &wakeUps, &finished);
  // Two changes in one turn of the event loop: the waiter sees the settled
  // value once and finishes; nothing resumes its finished frame afterwards.
  value = 1;
  rename(*emitter, 1);
  value = 2;
  rename(*emitter, 2);
  EXPECT_EQ(wakeUps, 0) << "resumed from the event loop, not inside the emission";
  ASSERT_TRUE(testing::waitUntil([&] { return finished; }, 5s));
  testing::drainEvents();
  EXPECT_EQ(wakeUps, 1);

  // The next wait takes only emissions made after it began.
  finished = false;
  waitForValue(emitter, &value, 3, &wakeUps, &finished);
  testing::drainEvents();
  EXPECT_FALSE(finished);
  value = 3;
  rename(*emitter, 3);
  ASSERT_TRUE(testing::waitUntil([&] { return finished; }, 5s));
  EXPECT_EQ(wakeUps, 2);
}

TEST(NextEmissionTest, ASenderDestroyedWhileWaitedOnEndsTheWait) {
  auto emitter = std::make_unique<QObject>();
  auto wait = nextEmission(emitter.get(), &QObject::objectNameChanged);
  emitter.reset();
  EXPECT_FALSE(testing::awaitTask(std::move(wait), 5s));
  EXPECT_FALSE(testing::awaitTask(nextEmission(static_cast<QObject*>(nullptr), &QObject::objectNameChanged), 5s));
}

}  // namespace
}  // namespace oklavo
