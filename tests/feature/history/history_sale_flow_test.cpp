// A sale paid in cash through the payment screens' view models on a KPay
// till, then looked up in "İşlemler" through the real registry against the
// simulated back-end: it is the first row of page 1 with its status and
// payment, a payment filter keeps or hides it, page 2 holds older sales only;
// its detail offers the refund, which after the cashier's "Evet" goes
// through the registry's `CancelSaleCubit`, closes the detail and leaves the
// list showing the sale cancelled.

#include <gtest/gtest.h>

#include "kit/widgets/permission_gate.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "core/config/locator.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/router/app_router.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/history/view/transaction_detail_view_model.h"
#include "feature/history/view/transaction_filter_sheet_view_model.h"
#include "feature/history/view/transaction_view_model.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "feature/sales/sales_routes.h"
#include "feature/sales/view/payment/tablet_payment_view_model.h"
#include "testing/backend/history_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_payment_hubs.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/sale_session.h"

namespace oklavo {
namespace history_sale_flow {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::drainEvents;
using testing::waitUntil;

const QString kActivityList = QStringLiteral("/App/Activity/List");

class PaidSaleInHistory : public testing::SignedInSaleTest {
 protected:
  void SetUp() override {
    SignedInSaleTest::SetUp();
    if (HasFatalFailure()) return;
    // Sales tied to their baskets as the simulated back-end's own program does.
    sim::linkSalesToBaskets(ledger, book);
    withPaymentHubs();
    history = sim::registerHistoryEndpoints(server, ledger, book);
    // Older sales, enough for three pages.
    history->addMany(40, QDateTime::currentDateTimeUtc().addDays(-2));
    ASSERT_TRUE(awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::kpay)));
    PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), kpay);
    // The cashier's rights; refunds only while `mayRefund`.
    PermissionSource::instance().setProvider([this](const QString& key) {
      return key != QLatin1String(TransactionDetailViewModel::kRefundPermission) || mayRefund;
    });
    Can::setNoticePresenter([this](const QString& text) { notices << text; });
    if (auto router = AppNavigator::router()) {
      router->replaceAll({AppRoute(kSalesRoute), AppRoute(kTabletPaymentRouteRoute)});
    }
  }
  void TearDown() override {
    PermissionSource::instance().setProvider(nullptr);
    Can::setNoticePresenter(nullptr);
    PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), nullptr);
    SignedInSaleTest::TearDown();
  }

  // Pays a basket of two products in cash on the tablet payment screen;
  // the bare id of the booked sale.
  QString payInCash(const std::function<void(sim::SimBasket&)>& change = {}) {
    const double total = putProductsInBasket(2, 2);
    if (change) change(book->activeBasketOf(owner));
    EXPECT_GT(total, 0);
    awaitTask(Locator::instance().get<BasketCubit>()->getActiveBasket(), 5s);
    TabletPaymentRouteModel route;
    TabletPaymentViewModel& view = route.view();
    awaitTask(view.onPaymentMethodSelected(1), 5s);
    EXPECT_EQ(view.page(), "cash");
    const long long received = (static_cast<long long>(total) / 100 + 1) * 100;
    for (QChar digit : QString::number(received)) view.pressCashKey(QString(digit));
    awaitTask(view.handlePaymentCompletion(), 10s);
    EXPECT_TRUE(waitUntil([&] { return ledger->bookedCount() >= 1; }, 10s));
    drainEvents();
    if (book->sales().empty()) return {};
    return sim::SimSalesLedger::bare(book->sales().back().id);
  }

  static bool loaded(const TransactionViewModel& list) { return list.listState() == QLatin1String("loaded"); }
  static QStringList idsOf(const TransactionViewModel& list) {
    QStringList ids;
    for (const QVariant& row : list.rows()) ids << row.toMap().value(QStringLiteral("id")).toString();
    return ids;
  }
  static QString topRouteName() {
    auto router = AppNavigator::router();
    return router ? router->topRouteName() : QString();
  }
  static QVariantMap topRouteArguments() {
    auto router = AppNavigator::router();
    if (!router || router->count() == 0) return {};
    return router->data(router->index(router->count() - 1), AppRouter::RouteArgumentsRole).toMap();
  }

  std::shared_ptr<sim::SimHistory> history;
  bool mayRefund = true;
  QStringList notices;
  std::shared_ptr<testing::FakePaymentGateway> kpay = std::make_shared<testing::FakePaymentGateway>(
      QStringLiteral("kpay"), QStringLiteral("KPay"), testing::FakePaymentGateway::kpayLikeCapabilities());
};

TEST_F(PaidSaleInHistory, ListedWithItsStatusFilterAndPageThenCancelledFromItsDetail) {
  const QString saleId = payInCash();
  ASSERT_FALSE(saleId.isEmpty());

  TransactionViewModel list;
  list.start();
  ASSERT_TRUE(waitUntil([&] { return loaded(list); }, 10s)) << list.listState().toStdString();
  ASSERT_FALSE(list.rows().isEmpty());
  const QVariantMap row = list.rows().front().toMap();
  EXPECT_EQ(row["id"].toString(), saleId);
  EXPECT_EQ(row["typeLabel"].toString(), QStringLiteral("Satış"));
  EXPECT_EQ(row["statusLabel"].toString(), QStringLiteral("Tamamlandı"));
  EXPECT_EQ(row["paymentText"].toString(), QStringLiteral("Nakit"));
  EXPECT_EQ(list.rows().size(), 15);
  EXPECT_GE(list.totalPageCount(), 3);

  // Page 2 holds only older sales; back on page 1 it leads again.
  list.loadPage(2);
  ASSERT_TRUE(waitUntil([&] { return loaded(list) && list.currentPage() == 2; }, 10s));
  EXPECT_FALSE(idsOf(list).contains(saleId));
  list.loadPage(1);
  ASSERT_TRUE(waitUntil([&] { return loaded(list) && list.currentPage() == 1; }, 10s));
  EXPECT_EQ(idsOf(list).value(0), saleId);

  // Through the filter sheet: a card filter hides it, a cash filter keeps it.
  const auto filterBy = [&](QStringList paymentTypes) {
    const std::size_t sent = server.requestsTo(kActivityList).size();
    TransactionFilterSheetViewModel sheet;
    sheet.setList(&list);
    for (const QString& type : sheet.selected(QStringLiteral("PaymentType"))) {
      sheet.toggle(QStringLiteral("PaymentType"), type);
    }
    for (const QString& type : paymentTypes) sheet.toggle(QStringLiteral("PaymentType"), type);
    sheet.apply();
    EXPECT_TRUE(waitUntil(
        [&] { return server.requestsTo(kActivityList).size() > sent && list.list()->state().isLoaded(); }, 10s));
    return server.requestsTo(kActivityList).back().queryValue(QStringLiteral("PaymentTypes")).value_or(QString());
  };
  EXPECT_EQ(filterBy({QStringLiteral("CreditCard")}), QStringLiteral("1"));
  EXPECT_FALSE(idsOf(list).contains(saleId));
  EXPECT_EQ(filterBy({QStringLiteral("Cash")}), QStringLiteral("0"));
  EXPECT_EQ(idsOf(list).value(0), saleId);
  EXPECT_EQ(filterBy({}), QString());
  EXPECT_EQ(idsOf(list).value(0), saleId);

  // The row opens its detail, which offers the refund.
  list.openActivity(0);
  ASSERT_EQ(topRouteName(), QStringLiteral("TransactionDetailRoute"));
  const QVariantMap args = topRouteArguments();
  // Asked for by the sale's record id, which the list gives as "originalId".
  EXPECT_EQ(args["transactionId"].toString(), QStringLiteral("s-") + saleId);
  TransactionDetailViewModel detail;
  detail.load(args);
  ASSERT_TRUE(waitUntil([&] { return detail.state() == QLatin1String("loaded"); }, 10s))
      << detail.errorText().toStdString();
  EXPECT_TRUE(detail.canRefund());
  EXPECT_FALSE(detail.canConvert());

  // Without the right: the notice, no question, nothing sent.
  mayRefund = false;
  const int shown = AppNavigator::alerts().shownCount();
  detail.refund();
  drainEvents();
  EXPECT_EQ(notices, QStringList{QStringLiteral("Bu işlem için yetkiniz bulunmuyor.")});
  EXPECT_EQ(AppNavigator::alerts().shownCount(), shown);
  mayRefund = true;

  // "Hayır" changes nothing.
  detail.refund();
  auto confirm = openAlertOf(AppAlert::Kind::Confirm);
  ASSERT_TRUE(confirm);
  AppNavigator::alerts().pressButton(*confirm, QStringLiteral("cancel"));
  drainEvents();
  EXPECT_EQ(ledger->cancelCount(saleId), 0);
  EXPECT_EQ(topRouteName(), QStringLiteral("TransactionDetailRoute"));

  // "Evet": the cancel goes through the registry's cubit and the back-end.
  auto cancels = Locator::instance().get<CancelSaleCubit>();
  const std::size_t terminalCalls = kpay->calls().size();
  detail.refund();
  confirm = openAlertOf(AppAlert::Kind::Confirm);
  ASSERT_TRUE(confirm);
  AppNavigator::alerts().pressButton(*confirm, QStringLiteral("confirm"));
  ASSERT_TRUE(waitUntil([&] { return ledger->statusOf(saleId) == 3; }, 10s))
      << cancelSaleStateText(cancels->state()).toStdString();
  EXPECT_EQ(ledger->cancelCount(saleId), 1);
  // A cash sale: refunded without the terminal.
  EXPECT_EQ(kpay->calls().size(), terminalCalls);
  // The detail closed and the list shows the sale cancelled.
  ASSERT_TRUE(waitUntil([&] { return topRouteName() != QLatin1String("TransactionDetailRoute"); }, 10s));
  ASSERT_TRUE(waitUntil(
      [&] {
        return loaded(list) && !list.rows().isEmpty() &&
               list.rows().front().toMap()["statusLabel"].toString() == QStringLiteral("İptal");
      },
      10s));
  const QVariantMap cancelled = list.rows().front().toMap();
  EXPECT_EQ(cancelled["id"].toString(), saleId);
  EXPECT_EQ(cancelled["typeLabel"].toString(), QStringLiteral("İade"));
  EXPECT_EQ(ledger->cancelCount(saleId), 1);
  // The refund's loading alert went with the outcome.
  for (int id : AppNavigator::alerts().openAlertIds()) {
    EXPECT_NE(AppNavigator::alerts().kindOf(id), AppAlert::Kind::Loading);
  }
}

// "1.234,56" and "₺1.234,56" in kuruş.
qint64 kurusOf(QString text) {
  text.remove(QStringLiteral("₺")).remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
  return qRound64(text.trimmed().toDouble() * 100);
}

// A basket discount split over lines whose nets do not divide it evenly:
// the detail lists each line at what the sale took for it, so they add up
// to the sale's total, the total the list shows.
TEST_F(PaidSaleInHistory, ADiscountedSalesDetailLinesAddUpToTheSale) {
  const QString saleId = payInCash([](sim::SimBasket& basket) {
    basket.basketDiscountValue = 1001;
    basket.basketDiscountIsPercentage = false;
  });
  ASSERT_FALSE(saleId.isEmpty());
  const qint64 saleTotal = book->sales().back().amountKurus;
  ASSERT_GT(saleTotal, 0);

  TransactionViewModel list;
  list.start();
  ASSERT_TRUE(waitUntil([&] { return loaded(list) && !list.rows().isEmpty(); }, 10s));
  ASSERT_EQ(idsOf(list).value(0), saleId);
  list.openActivity(0);
  TransactionDetailViewModel detail;
  detail.load(topRouteArguments());
  ASSERT_TRUE(waitUntil([&] { return detail.state() == QLatin1String("loaded"); }, 10s))
      << detail.errorText().toStdString();
  const QVariantList products = detail.products();
  ASSERT_EQ(products.size(), 2);
  qint64 sum = 0;
  for (const QVariant& product : products) {
    const qint64 line = kurusOf(product.toMap()["lineTotal"].toString());
    EXPECT_GT(line, 0) << product.toMap()["name"].toString().toStdString();
    sum += line;
  }
  EXPECT_EQ(sum, saleTotal);
  EXPECT_EQ(kurusOf(detail.saleCard()["total"].toString()), saleTotal) << detail.saleCard()["total"].toString().toStdString();
}

TEST(RefundErrorText, DeviceTroubleReadsAsTheTillsOwnMessage) {
  const QString device = QStringLiteral("POS cihazı bağlı değil. Lütfen POS cihazını açıp bağlayın.");
  for (const char* message : {"Device not connected", "NotFoundConnectedDevice", "Sales HUB kapalı", "Cihaz bağlı değil"}) {
    EXPECT_EQ(TransactionDetailViewModel::refundErrorText(QString::fromUtf8(message)), device) << message;
  }
  EXPECT_EQ(TransactionDetailViewModel::refundErrorText(QStringLiteral("Satış bulunamadı.")),
            QStringLiteral("Satış bulunamadı."));
}

}  // namespace history_sale_flow
}  // namespace oklavo
