// "Sell on account, then collect it" through the till's own services against
// the simulated back-end: a sale paid on the customer's account ("Açık
// Hesap") raises that customer's balance by its amount, a cash collection
// lowers it again, and the history lists both, with the customer's name.

#include <QVariantMap>

#include "core/customer/customer_detail_service.h"
#include "feature/history/view/transaction_view_model.h"
#include "testing/backend/account_endpoints.h"
#include "testing/backend/customer_endpoints.h"
#include "testing/backend/history_endpoints.h"
#include "tests/app/payment_flow/payment_flow_world.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

class OpenAccountSale : public testing::PaymentFlowWorld {
 protected:
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    if (HasFatalFailure()) return;
    // A sales point with a card terminal: cash and the account need none.
    useIntegration(PosIntegrationType::kpay);
    sim::linkSalesToBaskets(ledger, book);
    history = sim::registerHistoryEndpoints(server, ledger, book);
    customers = sim::registerCustomerEndpoints(server);
    service = Locator::instance().get<CustomerDetailService>();
    ASSERT_TRUE(service);
    // A customer of the generated ones, not the demo's.
    customer = customers->all().at(1);
  }

  // The balance the till reads from the customer's account, in kuruş.
  qint64 balance() {
    const CustomerDetailResponse reply = awaitTask(service->getCustomerDetail(customer.id), 10s);
    EXPECT_TRUE(reply.result && reply.result->detail && reply.result->detail->balance);
    if (!reply.result || !reply.result->detail || !reply.result->detail->balance) return 0;
    return qRound64(reply.result->detail->balance->value.value_or(0) * 100);
  }

  // The history's first page as the till lists it.
  QVariantList historyRows() {
    TransactionViewModel list;
    list.start();
    EXPECT_TRUE(waitUntil([&] { return list.listState() == QLatin1String("loaded"); }, 10s));
    return list.rows();
  }

  std::shared_ptr<sim::SimHistory> history;
  std::shared_ptr<sim::SimCustomers> customers;
  std::shared_ptr<CustomerDetailService> service;
  sim::SimCustomer customer;
};

TEST_F(OpenAccountSale, RaisesTheCustomersBalanceAndACollectionLowersItBothInTheHistory) {
  const qint64 before = balance();
  const double total = fillBasket();
  const qint64 totalKurus = qRound64(total * 100);
  ASSERT_GT(totalKurus, 0);

  PaymentRequest request = payment(PaymentType::currentAccount, total);
  request.customerId = customer.id;
  const auto answer = pay(request);
  ASSERT_TRUE(std::holds_alternative<bool>(answer)) << std::get<QString>(answer).toStdString();
  ASSERT_TRUE(waitUntil([&] { return ledger->bookedCount() == 1; }, 20s));
  const QString saleId = sim::SimSalesLedger::bare(book->sales().back().id);
  ASSERT_TRUE(waitUntil([&] { return balance() == before + totalKurus; }, 10s)) << balance() - before;

  // A cash collection of part of it, as the customer's account screen records it.
  const qint64 collected = totalKurus / 2;
  const RecordCustomerPaymentResponse recorded = awaitTask(
      service->cashRecordCustomerPayment(CashRecordCustomerPaymentRequest{
          customer.id, QDateTime::currentDateTimeUtc().toString(Qt::ISODate), double(collected) / 100.0,
          QStringLiteral("Kasadan"), CollectionType::collection, {}}),
      10s);
  ASSERT_TRUE(recorded.result) << recorded.toString().toStdString();
  EXPECT_EQ(balance(), before + totalKurus - collected);

  // Newest first: the collection, then the sale, both naming the customer.
  const QVariantList rows = historyRows();
  ASSERT_GE(rows.size(), 2);
  const QVariantMap collection = rows[0].toMap();
  const QVariantMap sale = rows[1].toMap();
  EXPECT_EQ(collection["typeLabel"].toString(), QStringLiteral("Tahsilat"));
  EXPECT_EQ(collection["customer"].toString(), customer.name);
  EXPECT_EQ(sale["id"].toString(), saleId);
  EXPECT_EQ(sale["typeLabel"].toString(), QStringLiteral("Cari Satış"));
  EXPECT_EQ(sale["customer"].toString(), customer.name);
  EXPECT_EQ(sale["paymentText"].toString(), QStringLiteral("Cari Hesap"));
}

// The demo's current-account sale of the day before is on its customer's
// account: the history and the account tell the same sale.
TEST_F(OpenAccountSale, TheDemoCurrentAccountSaleIsOnItsCustomersAccount) {
  const sim::SimActivity* demo = history->find(QStringLiteral("1002"));
  ASSERT_TRUE(demo);
  ASSERT_EQ(demo->customerId, QString::fromLatin1(sim::kDemoCustomerId));
  const CustomerDetailResponse reply = awaitTask(service->getCustomerDetail(demo->customerId), 10s);
  ASSERT_TRUE(reply.result && reply.result->items);
  bool found = false;
  for (const auto& line : *reply.result->items) {
    found = found || line.description.value_or(QString()).endsWith(QStringLiteral(" 1002"));
  }
  EXPECT_TRUE(found) << reply.toString().toStdString();
  const QVariantList rows = historyRows();
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [](const QVariant& r) { return r.toMap()["id"].toString() == QLatin1String("1002"); });
  ASSERT_NE(row, rows.end());
  EXPECT_EQ(row->toMap()["customer"].toString(), customers->find(demo->customerId)->name);
}

}  // namespace
}  // namespace oklavo
