// Which sale outcomes this till acts on, and the sale-result time-out's
// notice, over a fake basket and fake alerts.

#include "core/payment_flow/sales_hub_sale_handlers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

// A basket that keeps just the started sale id and a count of refreshes. Its other overrides do
// nothing or return fixed values, so a test sees a handler's effect on the basket through these
// two fields alone.
struct OutcomeBasket : PaymentBasket {
  // Read back through startedSaleId(). A test can set it directly, which stands for a StartSale
  // answer having arrived, and setStartSaleResponseFromEvent() overwrites it.
  std::optional<QString> started;
  int refreshes = 0;
  std::optional<QString> basketId() const override { return QStringLiteral("b-1"); }
  std::optional<QString> correlationId() const override { return std::nullopt; }
  std::optional<QString> tableModeBasketId() const override { return std::nullopt; }
  std::optional<QString> startedSaleId() const override { return started; }
  void guardAgainstPendingDiscount() override {}
  void markPurchasedLineIds(const std::optional<QStringList>&) override {}
  void bindPendingPurchasedLineIdsSaleId(const std::optional<QString>&) override {}
  void commitPurchasedLines(const std::optional<QString>&) override {}
  QCoro::Task<StartedSale> startSale(PaymentType, QString, std::optional<QStringList>,
                                     std::vector<SalePlannedPayment>) override {
    co_return StartedSale{};
  }
  Json startSaleRecord(std::optional<QString>, std::optional<QStringList>, std::vector<SalePlannedPayment>) override {
    return Json::object();
  }
  void handlePaymentSuccess(const QString&) override {}
  void handlePaymentFailure(const QString&, const QString&) override {}
  void clearStalePaidBasketAfterAlreadyPaid(const QString&) override {}
  void setStartSaleResponseFromEvent(const QString& saleId) override { started = saleId; }
  QCoro::Task<void> reload() override { co_return; }
  QCoro::Task<void> refreshAfterSale() override {
    ++refreshes;
    co_return;
  }
  void setMobileScreenPageIndex(int) override {}
};

// Keeps the four recorded kinds of message in one list, each with its kind as a prefix. Comparing
// the whole list therefore checks the text, the kind, the order and that nothing else of these
// kinds was shown.
struct OutcomeUi : PaymentFlowUi {
  std::vector<QString> shown;
  void showError(const QString& m) override { shown.push_back(QStringLiteral("error:") + m); }
  void showWarning(const QString& m) override { shown.push_back(QStringLiteral("warning:") + m); }
  void showSuccess(const QString& m) override { shown.push_back(QStringLiteral("success:") + m); }
  void showWarningToast(const QString& m) override { shown.push_back(QStringLiteral("toast:") + m); }
  void showSnackBar(const QString&, int) override {}
  int showLoading(const QString&, const QString&) override { return 0; }
  void dismissIfOwned(int) override {}
};

// Builds the handlers over the fakes and a hand-driven clock, and collects the confirmed outcomes
// they publish.
class SaleOutcomeHandlingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The notifiers and PaymentHandlerService are reached through static calls, so their state
    // outlives a fixture. It is reset before and after each test, or a waiting state left by one
    // test could make the next one accept a foreign sale.
    resetSaleOutcomeNotifiersForTesting();
    PaymentHandlerService::resetForTesting();
    SalesHubSaleDeps deps;
    deps.clientType = [] { return ClientType::ExternalDevice; };
    deps.basket = [this] { return basket; };
    deps.ui = ui;
    deps.timers = &clock;
    handlers = std::make_shared<SalesHubSaleHandlers>(std::move(deps));
    // Empty records are skipped, so published holds real outcomes and its entries can be
    // dereferenced.
    SaleConfirmedNotifier::value().addListener([this](const SaleConfirmedRecord& r) {
      if (r) published.push_back(r);
    });
  }
  void TearDown() override {
    handlers.reset();
    resetSaleOutcomeNotifiersForTesting();
    PaymentHandlerService::resetForTesting();
  }
  // isCompletedSale is fixed to true here, which leaves the success flag to decide the result. A
  // test that needs an incomplete sale writes its own JSON.
  static Json outcome(const char* saleId, bool success) {
    return Json{{"saleId", saleId}, {"isCompletedSale", true}, {"isSuccessPayment", success}};
  }

  // The handlers are given this clock's address, so it must outlive them. It is declared before
  // them, and TearDown drops the fixture's handlers first.
  testing::ManualClock clock;
  std::shared_ptr<OutcomeBasket> basket = std::make_shared<OutcomeBasket>();
  std::shared_ptr<OutcomeUi> ui = std::make_shared<OutcomeUi>();
  std::shared_ptr<SalesHubSaleHandlers> handlers;
  std::vector<SaleConfirmedRecord> published;
};

TEST_F(SaleOutcomeHandlingTest, OnlyTheSaleThisTillWaitsForIsActedOn) {
  // Nothing started, nothing waiting: another till's sale.
  handlers->handleSaleConfirmed(outcome("sale-1", true));
  EXPECT_TRUE(published.empty());

  // Waiting without knowing the sale yet: taken.
  PaymentHandlerService::showPaymentLoading();
  // The waiting state alone is enough here because no sale id is known. Publishing and ending the
  // loading happen at once, while the dialog is checked after its delay on the clock.
  handlers->handleSaleConfirmed(outcome("sale-2", true));
  ASSERT_EQ(published.size(), 1u);
  EXPECT_FALSE(PaymentHandlerService::paymentLoadingActive());
  clock.advance(SalesHubSaleHandlers::kResultDialogDelayMs);
  EXPECT_EQ(ui->shown, std::vector<QString>{QStringLiteral("success:Ödeme başarıyla tamamlandı.")});

  // A late copy for the settled sale, in its other form: nothing.
  handlers->handleSaleConfirmed(outcome("s-sale-2", false));
  // The id sale-2 also arrives as s-sale-2, and both count as one sale. This copy says failure, so
  // taking it would have published a contradicting second record.
  EXPECT_EQ(published.size(), 1u);

  // The started sale is known by its id; a different one while it runs is not.
  ActiveSaleIdHolder::set(QStringLiteral("sale-3"));
  PaymentHandlerService::showPaymentLoading();
  // Unlike sale-2 above, this outcome is refused although the loading is active: once an id is
  // known, waiting is no longer enough. The loading must stay up for the real sale.
  handlers->handleSaleConfirmed(outcome("sale-4", true));
  EXPECT_EQ(published.size(), 1u);
  EXPECT_TRUE(PaymentHandlerService::paymentLoadingActive());
  handlers->handleSaleConfirmed(outcome("s-sale-3", false));
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[1]->origin, SaleConfirmedOrigin::hub);
  // A failed outcome settles the sale as well, so the active id is cleared and cannot match a
  // later event.
  EXPECT_FALSE(ActiveSaleIdHolder::value().value());
  clock.advance(SalesHubSaleHandlers::kResultDialogDelayMs);
  EXPECT_EQ(ui->shown.back(), QStringLiteral("warning:İşlem tamamlanamadı. Sepetiniz korundu."));

  // The sale of the basket's StartSale answer is known too.
  basket->started = QStringLiteral("sale-5");
  // No loading is active and the active id is empty by now, so the basket's started id is the one
  // thing that lets this outcome in.
  handlers->handleSaleConfirmed(outcome("sale-5", true));
  EXPECT_EQ(published.size(), 3u);
}

TEST_F(SaleOutcomeHandlingTest, AnIncompleteOutcomeIsShownButLeavesTheBasket) {
  PaymentHandlerService::showPaymentLoading();
  // Neither a sale id nor a success flag is given. The outcome is still taken, since a payment is
  // waiting with no known id, and it counts as not succeeded.
  handlers->handleSaleConfirmed(Json{{"isCompletedSale", false}});
  ASSERT_EQ(published.size(), 1u);
  EXPECT_FALSE(published[0]->succeeded());
  clock.advance(SalesHubSaleHandlers::kResultDialogDelayMs);
  EXPECT_EQ(ui->shown, std::vector<QString>{QStringLiteral("warning:İşlem tamamlanamadı. Sepetiniz korundu.")});
  // The message promises that the basket was kept, so no refresh after sale may run.
  EXPECT_EQ(basket->refreshes, 0);
}

TEST_F(SaleOutcomeHandlingTest, TheSaleResultTimeOutEndsTheWaitingWithItsNotice) {
  std::vector<StartSaleFailedRecord> failures;
  StartSaleFailedNotifier::value().addListener([&](const StartSaleFailedRecord& r) {
    if (r) failures.push_back(r);
  });
  PaymentHandlerService::showPaymentLoading();
  // Called directly instead of through a timer, so the clock is not moved: the failure record, the
  // toast and the end of the loading must all be there when the call returns.
  handlers->onSaleResultTimeout();
  const QString text = QStringLiteral(
      "Ödeme sonucu POS cihazından alınamadı. Satış tamamlanmış olabilir; satış geçmişini kontrol edin, tamamlanmadıysa "
      "tekrar deneyin.");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0]->message, text);
  EXPECT_FALSE(failures[0]->saleId);
  EXPECT_EQ(ui->shown, std::vector<QString>{QStringLiteral("toast:") + text});
  EXPECT_FALSE(PaymentHandlerService::paymentLoadingActive());
}

}  // namespace
}  // namespace oklavo
