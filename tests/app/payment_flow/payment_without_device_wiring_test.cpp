// The registry's payment without a terminal against the simulated back-end:
// the invoice check, the commit, and what the cashier is shown.

#include <gtest/gtest.h>

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "core/config/error_message_config.h"
#include "core/payment_flow/payment_without_device.h"
#include "core/service/payment_service.h"
#include "testing/backend/sale_endpoints.h"
#include "tests/support/sale_ledger_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

// Calls PaymentWithoutDevice directly with sale ids of its own, with no basket or StartSale before
// it, so each result comes from the invoice check and the commit alone.
class PaymentWithoutDeviceWiring : public testing::SaleLedgerSessionTest {
 protected:
  void SetUp() override {
    SaleLedgerSessionTest::SetUp();
    // This fixture opens no window, so the alert model is told that a host is there.
    AppNavigator::alerts().setHostAttached(true);
  }
  void TearDown() override {
    // The alerts are shared through AppNavigator and would otherwise still be open in the next
    // test, where topAlert could read them.
    auto& alerts = AppNavigator::alerts();
    while (alerts.hasOpenAlert()) alerts.dismiss();
    SaleLedgerSessionTest::TearDown();
  }

  // The newest open alert: its kind and message.
  std::pair<std::optional<AppAlert::Kind>, QString> topAlert() const {
    auto& alerts = AppNavigator::alerts();
    const auto ids = alerts.openAlertIds();
    if (ids.empty()) return {std::nullopt, QString()};
    const QModelIndex top = alerts.index(alerts.rowCount() - 1);
    return {alerts.kindOf(ids.back()), alerts.data(top, AppAlert::MessageRole).toString()};
  }

  // The amounts are fixed and agree with each other: 50.0 less 5.0 gives the 45.0 at the end.
  // Nothing is returned, so tests judge by the ledger and the alert.
  void pay(const QString& saleId, bool preValidate) {
    auto payment = Locator::instance().get<PaymentWithoutDevice>();
    awaitTask(payment->validateAndCommit(saleId, 5.0, 50.0, QStringLiteral("Nakit"), preValidate, 45.0), 5s);
  }

};

TEST_F(PaymentWithoutDeviceWiring, CommitsTheSaleAsCompletedAndShowsTheInvoice) {
  pay(QStringLiteral("7001"), true);
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/ValidateSaleInvoice")).size(), 1u);
  const auto* commit = ledger->committed(QStringLiteral("7001"));
  ASSERT_NE(commit, nullptr);
  EXPECT_TRUE(commit->isSuccessPayment);
  EXPECT_EQ(commit->status, 6);
  EXPECT_EQ(commit->attempts, 1);
  // An empty number would reduce the prefix below to its fixed text, and the check would pass
  // without any invoice shown.
  ASSERT_FALSE(commit->invoiceNumber.isEmpty());

  const auto [kind, message] = topAlert();
  EXPECT_EQ(kind, AppAlert::Kind::Success);
  // Only the first eight characters of the trimmed number are compared, so "ABC2024000001" needs
  // just "ABC20240" to appear.
  EXPECT_TRUE(message.startsWith(QStringLiteral("Ödemeniz başarıyla tamamlandı.\nFatura: ") +
                                 commit->invoiceNumber.trimmed().left(8)))
      << message.toStdString();
  // The blocking loading alert was closed again.
  for (int id : AppNavigator::alerts().openAlertIds()) {
    // topAlert sees only the newest alert, so a loading alert left underneath would go unnoticed
    // without going through all open ids.
    EXPECT_NE(AppNavigator::alerts().kindOf(id), AppAlert::Kind::BlockingLoading);
  }
}

TEST_F(PaymentWithoutDeviceWiring, WithoutPreValidationTheInvoiceIsNotChecked) {
  pay(QStringLiteral("7002"), false);
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/App/Sale/ValidateSaleInvoice")).empty());
  ASSERT_NE(ledger->committed(QStringLiteral("7002")), nullptr);
  EXPECT_TRUE(ledger->committed(QStringLiteral("7002"))->isSuccessPayment);
}

// The first code has no text of its own and falls back to the generic message; the second has one.
// Each case uses its own sale id, so the ledger entries stay apart.
TEST_F(PaymentWithoutDeviceWiring, AnInvoiceRefusalClosesTheSaleAsFailedBeforeTakingMoney) {
  const struct {
    QString saleId;
    QString errorCode;
    QString shown;
  } cases[] = {
      {QStringLiteral("7003"), QStringLiteral("Error.NoSuchInvoiceRule"), ErrorMessageConfig::genericMessage()},
      {QStringLiteral("7005"), QStringLiteral("Error.InvoiceValidationUnavailable"),
       QStringLiteral("Fatura servisine ulaşılamadı, satış yapılamıyor.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errorCode.toStdString());
    ledger->refuseInvoice(c.saleId, c.errorCode);
    pay(c.saleId, true);
    const auto* commit = ledger->committed(c.saleId);
    ASSERT_NE(commit, nullptr);
    EXPECT_FALSE(commit->isSuccessPayment);
    // The single attempt is the failed commit itself.
    EXPECT_EQ(commit->attempts, 1) << "no successful commit after the refusal";
    // A failed commit carries no status and adds no payment, where the completed sale above has
    // status 6.
    EXPECT_FALSE(commit->status.has_value());
    EXPECT_EQ(commit->addedPaymentCount, 0);
    const auto [kind, message] = topAlert();
    EXPECT_EQ(kind, AppAlert::Kind::Error);
    EXPECT_EQ(message, c.shown);
  }
}

TEST_F(PaymentWithoutDeviceWiring, ARefusedCommitIsShownAndNotCountedAsPaid) {
  // The back-end already holds the sale as failed: the commit is refused.
  awaitTask(Locator::instance().get<PaymentService>()->commitSale(false, QStringLiteral("7004")), 5s);
  // Pre-validation is off, so the commit is the only step that can be refused here.
  pay(QStringLiteral("7004"), false);
  const auto* commit = ledger->committed(QStringLiteral("7004"));
  ASSERT_NE(commit, nullptr);
  // The entry still shows the earlier failure: the refused commit has not turned it into a paid
  // sale.
  EXPECT_FALSE(commit->isSuccessPayment);
  const auto [kind, message] = topAlert();
  EXPECT_EQ(kind, AppAlert::Kind::Error);
  // Only the fixed start is compared, since the reason follows it.
  EXPECT_TRUE(message.startsWith(QStringLiteral("Ödeme onaylanırken hata oluştu: "))) << message.toStdString();
}

}  // namespace
}  // namespace oklavo
