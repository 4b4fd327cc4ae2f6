// The wait of a hub card collection for its own confirmation, on a timer
// source the test moves.

#include <gtest/gtest.h>

#include "core/payment_flow/sale_outcome_notifiers.h"
#include "feature/collection/service/collection_confirmation_wait.h"
#include "tests/support/manual_clock.h"

namespace oklavo::collection {
namespace {

// Puts a wait for one collection's confirmation through its possible ends: the confirmation that
// carries its request id, its time limit, or its own destruction. The notifier's pulses and the
// wait's timeout both run on the fixture's manual clock, so one advance moves both. The fixture
// resets the shared notifier state before and after each test, and each wait appends its end to
// `ends`, whose size shows that it ended at most once.
class ConfirmationWait : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSaleOutcomeNotifiersForTesting();
    CollectionConfirmedNotifier::setTimers(&clock);
  }
  void TearDown() override {
    // The notifier is static and outlives the fixture, while the clock is a member, so its pointer
    // has to go before the clock does.
    CollectionConfirmedNotifier::setTimers(nullptr);
    resetSaleOutcomeNotifiersForTesting();
  }
  static void confirm(std::optional<QString> request, std::optional<bool> success, QString collectionId = {}) {
    CollectionConfirmedNotifier::notifyCollectionConfirmed(
        {success, collectionId.isEmpty() ? std::nullopt : std::optional<QString>(collectionId), std::move(request)});
  }

  testing::ManualClock clock;
  std::vector<CollectionConfirmationWait::End> ends;
};

TEST_F(ConfirmationWait, OnlyTheConfirmationOfItsOwnStartEndsItOnce) {
  CollectionConfirmationWait wait(QStringLiteral("m-2"), [this](auto end) { ends.push_back(end); }, &clock);
  // Another till's collection, an earlier one of this till coming late, one
  // that names nothing.
  confirm(QStringLiteral("m-1"), true, QStringLiteral("collection-1"));
  clock.advance(CollectionConfirmedNotifier::kPulseMs);
  confirm(std::nullopt, true);
  clock.advance(CollectionConfirmedNotifier::kPulseMs);
  EXPECT_TRUE(ends.empty());
  EXPECT_FALSE(wait.ended());

  // `confirmed` says that an answer came, `success` what it was: a refused collection still ends
  // the wait as confirmed.
  confirm(QStringLiteral("m-2"), false, QStringLiteral("collection-2"));
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].confirmed);
  EXPECT_EQ(ends[0].success, false);
  // Delivered twice, and the time limit passing afterwards: nothing more.
  clock.advance(CollectionConfirmedNotifier::kPulseMs);
  confirm(QStringLiteral("m-2"), true, QStringLiteral("collection-2"));
  clock.advance(CollectionConfirmationWait::kDefaultTimeout.count() + 1);
  EXPECT_EQ(ends.size(), 1u);
  // The ended wait is still in scope here, yet it has already left the notifier.
  EXPECT_EQ(CollectionConfirmedNotifier::value().listenerCount(), 0);
}

TEST_F(ConfirmationWait, WithoutItsConfirmationItEndsAtTheTimeLimit) {
  CollectionConfirmationWait wait(QStringLiteral("m-3"), [this](auto end) { ends.push_back(end); }, &clock,
                                  std::chrono::seconds(60));
  // One millisecond short of 60 s; the next one lands exactly on the limit, which already ends the
  // wait.
  clock.advance(59'999);
  EXPECT_TRUE(ends.empty());
  clock.advance(1);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_FALSE(ends[0].confirmed);
  // Its confirmation coming late changes nothing.
  confirm(QStringLiteral("m-3"), true);
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(ConfirmationWait, AWaitThatIsGoneListensNoMore) {
  {
    CollectionConfirmationWait wait(QStringLiteral("m-4"), [this](auto end) { ends.push_back(end); }, &clock);
    EXPECT_EQ(CollectionConfirmedNotifier::value().listenerCount(), 1);
  }
  EXPECT_EQ(CollectionConfirmedNotifier::value().listenerCount(), 0);
  confirm(QStringLiteral("m-4"), true);
  clock.advance(CollectionConfirmationWait::kDefaultTimeout.count());
  EXPECT_TRUE(ends.empty());
}

}  // namespace
}  // namespace oklavo::collection
