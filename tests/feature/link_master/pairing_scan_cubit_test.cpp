// The pairing scan state holder over the master's pairing service: a valid
// code followed to the linked till's PAIR, to the 25 s without news (the
// approval then dropped) and to the service's own 120 s end, and a code on a
// till without a pairing service.

#include <gtest/gtest.h>

#include "feature/link_master/cubit/pairing_scan_cubit.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

class PairingScanCubitTest : public ::testing::Test {
 protected:
  testing::MasterTestWorld world;
  std::shared_ptr<QrMasterPairingService> pairing = std::make_shared<QrMasterPairingService>(
      QrMasterPairingService::Deps{world.registry, world.settings, nullptr, {}, &world.clock, &world.clock});
  PairingQrPayload qr{"slave-till-0077", "Kasa 7", std::string(40, 'k')};
  QString id = QString::fromStdString(qr.deviceId);
  QString code = QString::fromStdString(qr.encode());
};

TEST_F(PairingScanCubitTest, FollowsTheApprovedTillToItsPairOrToTheEndOfTheWait) {
  // Paired: completed.
  {
    PairingScanCubit cubit(pairing, &world.clock);
    awaitTask(cubit.onCode(code));
    EXPECT_EQ(cubit.state(), (PairingScanState{PairingScanPhase::waiting, qr}));
    ASSERT_TRUE(std::holds_alternative<PairingGranted>(awaitTask(pairing->complete(id))));
    ASSERT_TRUE(testing::waitUntil([&] { return cubit.state().phase == PairingScanPhase::completed; }));
    world.clock.advance(PairingScanCubit::kExpiryMs);
    EXPECT_EQ(cubit.state().phase, PairingScanPhase::completed) << "the wait ended with the pairing";
    cubit.close();
  }
  // No news for 25 s: expired, and the approval is dropped.
  {
    PairingScanCubit cubit(pairing, &world.clock);
    awaitTask(cubit.onCode(code));
    world.clock.advance(PairingScanCubit::kExpiryMs - 1);
    EXPECT_EQ(cubit.state().phase, PairingScanPhase::waiting);
    world.clock.advance(1);
    EXPECT_EQ(cubit.state(), (PairingScanState{PairingScanPhase::expired, qr}));
    EXPECT_FALSE(pairing->pairingKeyFor(id));
    // "QR okut": scanning again, and a second code while one is handled is dropped.
    cubit.restart();
    EXPECT_EQ(cubit.state(), PairingScanState{});
    auto first = cubit.onCode(code);
    auto second = cubit.onCode(QStringLiteral("not a code"));
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(cubit.state().phase, PairingScanPhase::waiting);
    cubit.close();
    // Closed: its timer is gone with it.
    world.clock.advance(PairingScanCubit::kExpiryMs);
    EXPECT_EQ(cubit.state().phase, PairingScanPhase::waiting);
  }
}

TEST_F(PairingScanCubitTest, WithoutAPairingServiceACodeEndsFailed) {
  PairingScanCubit cubit(nullptr, &world.clock);
  awaitTask(cubit.onCode(code));
  EXPECT_EQ(cubit.state(), (PairingScanState{PairingScanPhase::failed, std::nullopt}));
}

}  // namespace
}  // namespace oklavo
