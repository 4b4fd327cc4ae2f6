// The simulated back-end's sales ledger: a sale is booked once whatever form
// its id takes, and those who watch the bookings hear of each once.

#include "testing/backend/sim_sales_ledger.h"

#include <gtest/gtest.h>

namespace oklavo::sim {
namespace {

TEST(SimSalesLedgerTest, TheBareIdAndItsPrefixedFormAreOneSale) {
  SimSalesLedger ledger;
  std::vector<QString> booked;
  ledger.onBooked.push_back([&](const SimSaleCommit& c) { booked.push_back(c.saleId); });
  EXPECT_EQ(ledger.commit({{"saleId", "s-sale-1"}, {"isSuccessPayment", true}}), SimSalesLedger::CommitOutcome::booked);
  EXPECT_EQ(ledger.commit({{"saleId", "sale-1"}, {"isSuccessPayment", true}}), SimSalesLedger::CommitOutcome::repeated);
  EXPECT_EQ(ledger.commit({{"saleId", "sale-1"}, {"isSuccessPayment", false}}), SimSalesLedger::CommitOutcome::conflicting);
  EXPECT_EQ(ledger.bookedCount(), 1);
  ASSERT_NE(ledger.committed(QStringLiteral("sale-1")), nullptr);
  EXPECT_EQ(ledger.committed(QStringLiteral("s-sale-1"))->attempts, 3);
  EXPECT_EQ(booked, std::vector<QString>{QStringLiteral("s-sale-1")});
}

}  // namespace
}  // namespace oklavo::sim
