// The pairing state holder: the countdown in whole seconds, published only
// when the number changes, and stopped when the QR runs out; closing it
// disposes the flow.

#include <gtest/gtest.h>

#include "feature/link_slave/cubit/slave_pairing_cubit.h"
#include "tests/core/till_link/slave/slave_pairing_world.h"

namespace oklavo {
namespace {

using testing::waitUntil;

TEST(SlavePairingCubit, CountsDownInWholeSecondsAndStopsAtTheExpiry) {
  testing::PairFlowWorld world;
  auto cubit = std::make_shared<SlavePairingCubit>(world.flow, &world.clock, &world.clock);
  int changes = 0;
  QObject::connect(cubit.get(), &CubitCore::stateChanged, [&] { ++changes; });
  cubit->initialize();
  cubit->startPairing();
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SlavePairingWaiting>(cubit->state().pairing); }));
  EXPECT_EQ(cubit->state().remainingSeconds, 120);
  const int first = changes;
  world.clock.advance(500);
  EXPECT_EQ(changes, first);  // the same number is not published again
  world.clock.advance(500);
  EXPECT_EQ(cubit->state().remainingSeconds, 119);
  EXPECT_EQ(changes, first + 1);
  world.clock.advance(118000);
  EXPECT_EQ(cubit->state().remainingSeconds, 1);
  world.clock.advance(1000);
  testing::drainEvents();
  EXPECT_TRUE(std::holds_alternative<SlavePairingExpired>(cubit->state().pairing));
  EXPECT_EQ(cubit->state().remainingSeconds, 0);
  const int expired = changes;
  world.clock.advance(5000);
  EXPECT_EQ(changes, expired);

  // A new QR, then the holder closes: the flow is disposed and publishes nothing more.
  cubit->startPairing();
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SlavePairingWaiting>(cubit->state().pairing); }));
  EXPECT_EQ(world.link->flowsRunning, 1);
  cubit->close();
  EXPECT_EQ(world.link->flowsRunning, 0);
  const int closed = changes;
  world.clock.advance(130000);
  testing::drainEvents();
  EXPECT_EQ(changes, closed);
}

}  // namespace
}  // namespace oklavo
