// The transaction receipt through the registry's party account client
// against the simulated back-end: print opens only a safe address, delete
// needs the right and the cashier's confirmation and counts only when the
// back-end deleted the line.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/customer/customer_detail_service.h"
#include "feature/collection/collection_module.h"
#include "feature/collection/view/invoice_view_model.h"
#include "feature/collection/view/payment_receipt_model.h"
#include "testing/backend/account_endpoints.h"
#include "testing/backend/customer_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sim_payment_hubs.h"
#include "tests/support/sale_session.h"

namespace oklavo {
namespace {

using namespace collection;
using testing::awaitTask;

// Pins two free functions that need no session: a date becomes day, Turkish month name and year, a
// missing one a dash, and text that is no date is passed through unchanged.
TEST(PaymentReceiptTexts, DatesAndDocumentAddresses) {
  EXPECT_EQ(receiptDateText(QStringLiteral("2024-03-05T10:00:00")), QStringLiteral("5 Mart 2024"));
  // The day stays the one written in the text. Converted to a zone three hours ahead of UTC, it
  // would read 1 January 2025.
  EXPECT_EQ(receiptDateText(QStringLiteral("2024-12-31T23:30:00Z")), QStringLiteral("31 Aralık 2024"));
  EXPECT_EQ(receiptDateText(QString()), QStringLiteral("-"));
  EXPECT_EQ(receiptDateText(std::nullopt), QStringLiteral("-"));
  EXPECT_EQ(receiptDateText(QStringLiteral("dün")), QStringLiteral("dün"));
  EXPECT_TRUE(isOpenableDocumentUrl(QStringLiteral("https://docs.example.com/r/1.pdf")));
  // Plain http is accepted for the loopback address, while the same scheme with another host is
  // among the refused ones below.
  EXPECT_TRUE(isOpenableDocumentUrl(QStringLiteral("http://127.0.0.1:5080/r/1.pdf")));
  for (const char* bad : {"http://docs.example.com/r.pdf", "file:///etc/passwd", "javascript:alert(1)", "https:///x", ""}) {
    EXPECT_FALSE(isOpenableDocumentUrl(QString::fromLatin1(bad))) << bad;
  }
}

// Sets up one party with a cash collection that may be deleted, kept in line, and hands the model
// ports that record what it asks for. Tests steer the answers through allowed and confirmAnswer.
class PaymentReceipt : public testing::SignedInSaleTest {
 protected:
  void SetUp() override {
    SignedInSaleTest::SetUp();
    if (HasFatalFailure()) return;
    withPaymentHubs();
    customers = sim::registerCustomerEndpoints(server);
    accounts = sim::accountsOf(server);
    // Takes the first party whose balance is not zero; partyId stays empty if there is none.
    for (const sim::SimCustomer& c : customers->all()) {
      if (c.balance == 0) continue;
      partyId = c.id;
      break;
    }
    service = Locator::instance().get<CustomerDetailService>();
    // The simulated accounts count in cents and the payment request in whole lira: 20000 here is
    // 200.00, while the 75.0 below shows up as 7500 in the balance.
    accounts->addInvoice(partyId, 20000, QStringLiteral("2026-02-01T09:00:00Z"));
    CashRecordCustomerPaymentRequest cash{partyId, QStringLiteral("2026-03-01T10:00:00"), 75.0, QStringLiteral("Kasadan"),
                                          CollectionType::collection, {}};
    const auto recorded = awaitTask(service->cashRecordCustomerPayment(cash));
    ASSERT_TRUE(recorded.result && recorded.result->transactionId);
    // The row as the account card shows it.
    const auto detail = awaitTask(service->getCustomerDetail(partyId));
    for (const CustomerTransaction& row : *detail.result->items) {
      // Found again by the id the back-end gave, so the deletable and printable flags in line are
      // the back-end's and not made up here.
      if (row.transactionId == recorded.result->transactionId) line = row;
    }
    ASSERT_TRUE(line.transactionId);
    ASSERT_TRUE(line.deletable.value_or(false));
  }
  // The customer service is the real one, so a deletion reaches the back-end; the rest only
  // records. The lambdas hold this, so no model may outlive the fixture.
  PaymentReceiptPorts ports() {
    PaymentReceiptPorts p;
    p.details = service;
    // Reads allowed when called, not when the ports are made, so a test can change the right
    // between steps.
    p.guard = [this](const QString& right) {
      guarded.push_back(right);
      return allowed;
    };
    p.confirm = [this](QString, QString) -> QCoro::Task<bool> {
      // Counting the question separates "never asked" from "asked and declined", which both end
      // without a request.
      ++asked;
      co_return confirmAnswer;
    };
    p.warningToast = [this](QString message) { warnings.push_back(message); };
    p.openDocument = [this](QString url) {
      opened.push_back(url);
      return true;
    };
    return p;
  }
  // Read from the back-end's own books, so a model that merely claims a deletion would be found
  // out.
  qint64 balance() const { return accounts->account(partyId)->balanceCents(); }
  // Counts DELETE requests sent, whether or not the back-end carried them out.
  int deletes() const {
    int n = 0;
    for (const auto& r : server.requests()) n += r.method == QLatin1String("DELETE") ? 1 : 0;
    return n;
  }

  std::shared_ptr<sim::SimCustomers> customers;
  std::shared_ptr<sim::SimAccounts> accounts;
  std::shared_ptr<CustomerDetailService> service;
  QString partyId;
  CustomerTransaction line;
  bool allowed = true;
  bool confirmAnswer = true;
  int asked = 0;
  std::vector<QString> guarded;
  std::vector<QString> warnings;
  std::vector<QString> opened;
};

// Takes one line through four models, each getting one stage further: stopped by the right, by the
// cashier, not at all, and by the back-end. The counters run on through the whole test.
TEST_F(PaymentReceipt, ALineIsDeletedOnlyWithTheRightAndAfterTheCashiersYes) {
  const qint64 start = balance();
  // Without the right: not asked, not sent.
  allowed = false;
  PaymentReceiptModel refused(QStringLiteral("Müşteri"), line, ports());
  QSignalSpy refusedClosed(&refused, &PaymentReceiptModel::closeRequested);
  awaitTask(refused.deleteTransaction());
  // Comparing the whole vector also shows that the right was checked just once.
  EXPECT_EQ(guarded, std::vector<QString>{QStringLiteral("AccountingModule.Customer.WriteCustomer")});
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(deletes(), 0);
  EXPECT_TRUE(refusedClosed.isEmpty());

  // With the right, the cashier says no: nothing sent.
  allowed = true;
  confirmAnswer = false;
  PaymentReceiptModel declined(QStringLiteral("Müşteri"), line, ports());
  awaitTask(declined.deleteTransaction());
  // Still 1 in total, since the refused attempt never got as far as the question.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(deletes(), 0);
  EXPECT_EQ(balance(), start);

  // Yes: deleted on the back-end, the balance back, the dialog answers true.
  confirmAnswer = true;
  PaymentReceiptModel confirmed(QStringLiteral("Müşteri"), line, ports());
  QSignalSpy closed(&confirmed, &PaymentReceiptModel::closeRequested);
  awaitTask(confirmed.deleteTransaction());
  EXPECT_EQ(deletes(), 1);
  ASSERT_EQ(closed.size(), 1);
  // The signal's argument tells the card whether to reload: true after a deletion, false after
  // printing.
  EXPECT_TRUE(closed.at(0).at(0).toBool());
  // The collection had lowered the balance by 75.00, so deleting it raises it by 7500 cents.
  EXPECT_EQ(balance(), start + 7500);

  // The same line again: the back-end refuses it; that is not a deletion.
  PaymentReceiptModel again(QStringLiteral("Müşteri"), line, ports());
  // The right and the cashier's yes still stand and line still says deletable, so only the
  // back-end's refusal can stop this one.
  QSignalSpy againClosed(&again, &PaymentReceiptModel::closeRequested);
  awaitTask(again.deleteTransaction());
  EXPECT_TRUE(againClosed.isEmpty());
  EXPECT_EQ(warnings.back(), QStringLiteral("İşlem silinemedi"));
  EXPECT_EQ(balance(), start + 7500);
}

TEST_F(PaymentReceipt, PrintOpensTheReceiptDocument) {
  PaymentReceiptModel receipt(QStringLiteral("Müşteri"), line, ports());
  QSignalSpy closed(&receipt, &PaymentReceiptModel::closeRequested);
  ASSERT_TRUE(line.printable.value_or(false));
  awaitTask(receipt.printReceipt());
  ASSERT_EQ(opened.size(), 1u);
  // Only the ending is checked here; the test below checks the host and the id.
  EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".pdf")));
  ASSERT_EQ(closed.size(), 1);
  EXPECT_FALSE(closed.at(0).at(0).toBool()) << "a printed receipt does not reload the card";
  CustomerTransaction noId = line;
  // Without an id there is nothing to print or delete, so both calls must end in the warning and
  // no DELETE may go out.
  noId.transactionId.reset();
  PaymentReceiptModel missing(QStringLiteral("Müşteri"), noId, ports());
  awaitTask(missing.printReceipt());
  awaitTask(missing.deleteTransaction());
  EXPECT_EQ(warnings.back(), QStringLiteral("İşlem ID bulunamadı"));
  EXPECT_EQ(deletes(), 0);
}

// The dialog as the account card opens it: print closes it and pushes the
// document screen with the back-end's address, which the screen then shows.
TEST_F(PaymentReceipt, PrintShowsTheReceiptInTheDocumentScreen) {
  // The registry's own ports instead of the recording ones, so the document really opens through
  // the router.
  PaymentReceiptModel receipt(QStringLiteral("Müşteri"), line, registryReceiptPorts());
  QSignalSpy closed(&receipt, &PaymentReceiptModel::closeRequested);
  const int below = router->count();
  awaitTask(receipt.printReceipt());
  ASSERT_EQ(closed.size(), 1);
  // The dialog has already closed by now; the new route is waited for, since it may be pushed a
  // little later.
  ASSERT_TRUE(testing::waitUntil([&] { return router->topRouteName() == QLatin1String("InvoiceRoute"); },
                                 std::chrono::seconds(10)));
  EXPECT_EQ(router->count(), below + 1);
  const QVariantMap args = router->index(router->rowCount() - 1).data(AppRouter::RouteArgumentsRole).toMap();
  const QString address = args.value(QStringLiteral("invoiceUrl")).toString();
  EXPECT_TRUE(address.startsWith(server.baseUrl())) << address.toStdString();
  // The stale address below is made by replacing this id. If it were not in the address, the
  // replacement would change nothing.
  EXPECT_TRUE(address.contains(*line.transactionId));

  InvoiceViewModel screen;
  screen.load(args);
  // Waits for any end of loading, so a failed document shows at once in the next assertion instead
  // of running out the ten seconds.
  ASSERT_TRUE(testing::waitUntil([&] { return screen.state() != QLatin1String("loading"); }, std::chrono::seconds(10)));
  ASSERT_EQ(screen.state(), QStringLiteral("ready"));
  EXPECT_EQ(screen.pageCount(), 1);
  screen.close();
  EXPECT_EQ(router->count(), below);

  // A line the back-end no longer knows has no document behind its old address.
  InvoiceViewModel stale;
  QString staleAddress = address;
  // Host and path stay the same and only the id is unknown, so the failure can come from nothing
  // else.
  staleAddress.replace(*line.transactionId, QStringLiteral("a17c0000-0000-4000-8000-999999999999"));
  awaitTask(stale.open(staleAddress));
  EXPECT_EQ(stale.state(), QStringLiteral("failed"));
}

}  // namespace
}  // namespace oklavo
