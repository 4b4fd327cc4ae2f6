// A foreign sale (the terminal billed another sale than the one sent): kept
// until it is cancelled on the terminal, its dialog brought back while it is
// stored, the sent sale failed after the cancel, and a second foreign sale
// kept behind the first rather than dropped.

#include "core/payment_flow/payment_device_foreign_sale_coordinator.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/service/cache_service.h"
#include "tests/support/async.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using Answer = testing::FakePaymentGateway::Answer;

// Builds a foreign sale in which original is the sale this till sent and orderNo the one the
// terminal billed. The amounts differ too (80 billed, 40 sent), and the fixed detection time keeps
// the record the same on each run.
PaymentDeviceForeignSale foreign(const QString& original, const QString& orderNo) {
  PaymentDeviceForeignSale s;
  s.originalSaleId = original;
  s.gatewayId = QStringLiteral("pavo");
  s.orderNo = orderNo;
  s.saleNumber = QStringLiteral("SN-") + orderNo;
  s.invoiceNo = QStringLiteral("GIB2026000000123");
  s.amount = 80;
  s.originalAmount = 40;
  s.detectedAt = QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::LocalTime);
  return s;
}

// Fixture whose callbacks read and write its own members, so a test can change windowUp or showing
// while a coordinator is alive. The foreign sale itself is kept in a settings file inside a
// temporary directory.
class ForeignSaleCoordinatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    settings = std::make_shared<CacheService>(dir.filePath(QStringLiteral("settings.json")));
    awaitTask(settings->init());
  }

  // Each call builds a new coordinator over the same settings, clock and recorders. Building a
  // second one after the first is destroyed therefore plays a restart of the program.
  std::unique_ptr<PaymentDeviceForeignSaleCoordinator> coordinator() {
    PaymentDeviceForeignSaleDeps d;
    d.settings = [this] { return settings; };
    d.dialog.isShowing = [this] { return showing; };
    d.dialog.show = [this](const PaymentDeviceForeignSale& sale) {
      // Without a window the dialog reports false and records nothing, so shown lists real
      // openings and not attempts.
      if (!windowUp) return false;
      showing = true;
      shown.push_back(sale.orderNo);
      return true;
    };
    d.dialog.hide = [this]() -> QCoro::Task<void> {
      showing = false;
      co_return;
    };
    d.dialog.setCancelling = [this](bool on) { cancellingStates.push_back(on); };
    // Only "pavo" resolves to a gateway. Another id gives null, which the unknown-terminal test
    // relies on.
    d.gatewayForId = [this](const QString& id) -> std::shared_ptr<const PaymentDeviceGateway> {
      return id == QLatin1String("pavo") ? gateway : nullptr;
    };
    // Records the sale and reports success, so failedSales gives both which sent sales were failed
    // and in what order.
    d.failOriginalSale = [this](QString saleId) -> QCoro::Task<bool> {
      failedSales.push_back(saleId);
      co_return true;
    };
    d.reportModalOpened = [this](const PaymentDeviceForeignSale&) { ++reports; };
    d.playBeep = [this] { ++beeps; };
    // The watch runs on the manual clock, so it fires when a test advances the time and no test
    // has to sleep.
    d.timers = &clock;
    return std::make_unique<PaymentDeviceForeignSaleCoordinator>(std::move(d));
  }

  QTemporaryDir dir;
  testing::ManualClock clock;
  std::shared_ptr<CacheService> settings;
  std::shared_ptr<testing::FakePaymentGateway> gateway = std::make_shared<testing::FakePaymentGateway>();
  bool windowUp = true;
  bool showing = false;
  std::vector<QString> shown;
  std::vector<bool> cancellingStates;
  std::vector<QString> failedSales;
  int reports = 0;
  int beeps = 0;
};

// Follows one foreign sale from detection through a refused cancel to an accepted one. The sent
// sale may be failed only after the terminal confirmed the cancel.
TEST_F(ForeignSaleCoordinatorTest, StaysUntilCancelledThenFailsTheSentSale) {
  auto c = coordinator();
  awaitTask(c->registerForeignSale(foreign(QStringLiteral("s-1"), QStringLiteral("s-999"))));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(PaymentDeviceForeignSaleStore(settings).holdsOriginalSale(QStringLiteral("s-1")));

  // Closed by other means: the watch brings it back within 2 s.
  showing = false;
  // showing was set to false without hide being called, as if the dialog had been closed from
  // outside. After 2000 ms the same sale must have been shown a second time.
  clock.advance(2000);
  EXPECT_EQ(shown.size(), 2u);

  // The terminal refuses the cancel: everything stays for another press.
  gateway->script({Answer::failed});
  EXPECT_EQ(awaitTask(c->cancel()), ForeignSaleCancelOutcome::failed);
  // A refused cancel must not fail the sent sale, drop the stored record or stop the watch,
  // otherwise the cashier could not press cancel again.
  EXPECT_TRUE(failedSales.empty());
  EXPECT_TRUE(PaymentDeviceForeignSaleStore(settings).read().isValid());
  EXPECT_TRUE(c->watching());

  gateway->script({Answer::cancelled});
  EXPECT_EQ(awaitTask(c->cancel()), ForeignSaleCancelOutcome::cancelled);
  EXPECT_EQ(failedSales, std::vector<QString>{QStringLiteral("s-1")});
  EXPECT_FALSE(showing);
  EXPECT_FALSE(c->watching());
  EXPECT_EQ(PaymentDeviceForeignSaleStore(settings).read().kind, ForeignSaleReadResult::Kind::absent);
  // Once the cancel went through, the store must no longer answer for s-1, neither as the current
  // record nor as a held original sale.
  EXPECT_FALSE(PaymentDeviceForeignSaleStore(settings).holdsOriginalSale(QStringLiteral("s-1")));
  // The cancel went to the foreign sale, not to the one sent.
  ASSERT_FALSE(gateway->calls().empty());
  EXPECT_EQ(gateway->calls().back().operation, PaymentDeviceOperation::cancelSale);
  EXPECT_EQ(gateway->calls().back().saleId, QStringLiteral("s-999"));
  // The last recorded state must be false, so the dialog does not stay marked as cancelling after
  // the attempt ended.
  EXPECT_EQ(cancellingStates.back(), false);
}

// Registers two foreign sales in a row. The store hands out the first (s-998) while it already
// answers for the original sale of the second (s-2), and each cancel works on the one at the
// front.
TEST_F(ForeignSaleCoordinatorTest, ASecondForeignSaleIsKeptBehindTheFirst) {
  auto c = coordinator();
  awaitTask(c->registerForeignSale(foreign(QStringLiteral("s-1"), QStringLiteral("s-998"))));
  awaitTask(c->registerForeignSale(foreign(QStringLiteral("s-2"), QStringLiteral("s-997"))));
  EXPECT_EQ(PaymentDeviceForeignSaleStore(settings).read().record->orderNo, QStringLiteral("s-998"));
  EXPECT_TRUE(PaymentDeviceForeignSaleStore(settings).holdsOriginalSale(QStringLiteral("s-2")));

  gateway->script({Answer::cancelled});
  EXPECT_EQ(awaitTask(c->cancel()), ForeignSaleCancelOutcome::cancelled);
  // The kept one comes up in its place.
  awaitTask(c->ensureModalVisible());
  // An ASSERT, because the next line dereferences the record, which is empty when the second sale
  // was lost.
  ASSERT_TRUE(PaymentDeviceForeignSaleStore(settings).read().isValid());
  EXPECT_EQ(PaymentDeviceForeignSaleStore(settings).read().record->orderNo, QStringLiteral("s-997"));
  EXPECT_EQ(shown.back(), QStringLiteral("s-997"));
  EXPECT_EQ(awaitTask(c->cancel()), ForeignSaleCancelOutcome::cancelled);
  // The sent sales are failed in the order their foreign sales were registered, one for each
  // successful cancel.
  EXPECT_EQ(failedSales, (std::vector<QString>{QStringLiteral("s-1"), QStringLiteral("s-2")}));
  EXPECT_FALSE(PaymentDeviceForeignSaleStore(settings).holdsOriginalSale(QStringLiteral("s-2")));
}

// Only the stored settings pass from the first coordinator to the second, so the dialog can come
// back only from the persisted record.
TEST_F(ForeignSaleCoordinatorTest, ARestartBringsTheDialogBackOnceAWindowIsUp) {
  windowUp = false;
  {
    auto before = coordinator();
    awaitTask(before->registerForeignSale(foreign(QStringLiteral("s-3"), QStringLiteral("s-996"))));
  }
  EXPECT_TRUE(shown.empty());
  // A report counts an opened dialog, not a registered sale. With no window nothing opened, so
  // there is neither a report here nor a second one later.
  EXPECT_EQ(reports, 0);
  auto after = coordinator();
  awaitTask(after->ensureModalVisible());
  EXPECT_TRUE(shown.empty());
  windowUp = true;
  // No further call is made on the coordinator: the failed show at ensureModalVisible must have
  // left the watch running, and its next look at 2000 ms finds the window up.
  clock.advance(2000);
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("s-996")});
  EXPECT_EQ(reports, 1);
}

// With gateway id "other" the lookup gives null. The cancel must come back as failed and keep the
// record, since nothing was cancelled on a terminal.
TEST_F(ForeignSaleCoordinatorTest, AnUnknownTerminalCannotCancel) {
  auto c = coordinator();
  PaymentDeviceForeignSale sale = foreign(QStringLiteral("s-4"), QStringLiteral("s-995"));
  sale.gatewayId = QStringLiteral("other");
  awaitTask(c->registerForeignSale(sale));
  EXPECT_EQ(awaitTask(c->cancel()), ForeignSaleCancelOutcome::failed);
  EXPECT_TRUE(PaymentDeviceForeignSaleStore(settings).read().isValid());
  EXPECT_TRUE(failedSales.empty());
}

// Missing and empty numbers both give no value. Up to four characters the result is a fixed ****,
// so a short number is not revealed; beyond that each hidden character becomes one star, so 16
// characters give 12 stars and 0123.
TEST(ForeignSaleMask, InvoiceNumbersKeepOnlyTheirLastFour) {
  EXPECT_EQ(maskInvoiceNo(std::nullopt), std::nullopt);
  EXPECT_EQ(maskInvoiceNo(QString()), std::nullopt);
  EXPECT_EQ(maskInvoiceNo(QStringLiteral("12")), QStringLiteral("****"));
  EXPECT_EQ(maskInvoiceNo(QStringLiteral("1234")), QStringLiteral("****"));
  EXPECT_EQ(maskInvoiceNo(QStringLiteral("12345")), QStringLiteral("*2345"));
  EXPECT_EQ(maskInvoiceNo(QStringLiteral("GIB2026000000123")), QStringLiteral("************0123"));
}

}  // namespace
}  // namespace oklavo
