// Paying a basket in cash through the payment screens' view models against
// the simulated back-end, on a KPay till (cash needs no terminal there): the
// tablet route and the phone cash sheet each book the sale exactly once,
// however often the cashier taps, and leave the payment screen once the
// outcome arrives.

#include <gtest/gtest.h>

#include "app/composition/feature_modules.h"
#include "kit/navigation/app_navigator.h"
#include "kit/navigation/route_pages.h"
#include "kit/overlay/app_alert.h"
#include "core/config/client_type.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/router/app_router.h"
#include <QQmlEngine>
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/sales/sales_routes.h"
#include "feature/sales/view/payment/payment_screen_ports.h"
#include "feature/sales/view/payment/payment_type_view_model.h"
#include "feature/sales/view/payment/tablet_payment_view_model.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_payment_hubs.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/sale_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::drainEvents;
using testing::waitUntil;

// Pays a basket by calling the payment view models the way the screens would, then checks the
// request sent, the ledger and where the cashier ends up. Each test fills the basket, chooses a
// payment method, completes it and waits for the booking before it counts. Taps are repeated
// before the event loop runs, so they meet a payment still under way. The router starts with the
// tablet payment route on top of the sales route, and a fake gateway takes the place of the KPay
// terminal.
class PaymentScreensEndToEnd : public testing::SignedInSaleTest {
 protected:
  void SetUp() override {
    SignedInSaleTest::SetUp();
    // Stops here if the base SetUp failed, since its fatal assertion returns only from that
    // function.
    if (HasFatalFailure()) return;
    withPaymentHubs();
    ASSERT_TRUE(awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::kpay)));
    PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), kpay);
    if (auto router = AppNavigator::router()) {
      // The sales route lies below the payment route, so a later top of SalesRoute proves that the
      // payment screen was really left.
      router->replaceAll({AppRoute(kSalesRoute), AppRoute(kTabletPaymentRouteRoute)});
    }
  }
  void TearDown() override {
    // The factory is static and would keep this fixture's gateway for the next test, so the entry
    // is emptied before the base tears down.
    PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), nullptr);
    SignedInSaleTest::TearDown();
  }

  double fillBasket() {
    const double total = putProductsInBasket(2, 2);
    // The basket is loaded after the products went in, so the cubit the view models work with
    // holds the full basket.
    awaitTask(Locator::instance().get<BasketCubit>()->getActiveBasket(), 5s);
    return total;
  }

  // Gives an empty name when there is no router, so that a comparison fails instead of following a
  // null pointer.
  static QString topRouteName() {
    auto router = AppNavigator::router();
    return router ? router->topRouteName() : QString();
  }

  std::shared_ptr<testing::FakePaymentGateway> kpay = std::make_shared<testing::FakePaymentGateway>(
      QStringLiteral("kpay"), QStringLiteral("KPay"), testing::FakePaymentGateway::kpayLikeCapabilities());
};

TEST_F(PaymentScreensEndToEnd, TabletCashPaymentBooksTheSaleOnceAndLeavesForTheSalesScreen) {
  const double total = fillBasket();
  ASSERT_GT(total, 0);
  TabletPaymentRouteModel route;
  TabletPaymentViewModel& view = route.view();
  awaitTask(view.onPaymentMethodSelected(1), 5s);
  ASSERT_EQ(view.page(), "cash");
  // The next full hundred above the total, so the cash always exceeds it: 45.50 gives 100, 240
  // gives 300 and an exact 200 also gives 300.
  const long long received = (static_cast<long long>(total) / 100 + 1) * 100;
  // Typed as on the keypad, one key per digit: 300 is pressed as 3, 0, 0.
  for (QChar digit : QString::number(received)) view.pressCashKey(QString(digit));

  // Three taps on "İşlemi Tamamla" while the first payment is on its way.
  auto first = view.handlePaymentCompletion();
  view.complete();
  view.complete();
  awaitTask(std::move(first), 10s);
  // Waits for at least one booking, not exactly one; the drain then lets a second one land, and
  // the exact count below would catch it.
  ASSERT_TRUE(waitUntil([&] { return ledger->bookedCount() >= 1; }, 10s));
  drainEvents();

  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/StartSale")).size(), 1u);
  EXPECT_EQ(ledger->bookedCount(), 1);
  ASSERT_FALSE(book->sales().empty());
  const QString saleId = book->sales().back().id;
  const auto* commit = ledger->committed(saleId);
  ASSERT_NE(commit, nullptr);
  EXPECT_TRUE(commit->isSuccessPayment);
  EXPECT_EQ(commit->attempts, 1);
  const auto starts = server.requestsTo(QStringLiteral("/App/Sale/StartSale"));
  const Json planned = (*starts[0].json)["saleGroup"]["plannedPayments"];
  ASSERT_EQ(planned.size(), 1u);
  // The amount typed on the keypad reaches the request as cash received, separate from the amount
  // to pay.
  EXPECT_EQ(planned[0]["cashReceivedAmount"].get<double>(), double(received));

  // The route's page is the tablet payment screen.
  QQmlEngine engine;
  // The feature modules are registered before the page is looked up by its route name.
  registerFeatureQmlTypes(engine);
  EXPECT_EQ(RoutePages::instance().pageOf(QStringLiteral("TabletPaymentRouteRoute")),
            QUrl(QStringLiteral("qrc:/Oklavo/Feature/Sales/TabletPaymentRouteView.qml")));
  // The confirmation was taken by the screen: the route gave way to the sales screen.
  ASSERT_TRUE(waitUntil([&] { return topRouteName() == QLatin1String("SalesRoute"); }, 5s)) << topRouteName().toStdString();
  // The notifier is empty again, which shows that the screen took the confirmation and did not
  // leave it for a later listener.
  EXPECT_FALSE(SaleConfirmedNotifier::value().value());
  EXPECT_FALSE(TabletPaymentLoadingNotifier::visible().value());
}

// The attached customer carries no id (the screen then sends an empty one):
// the back-end refuses the open-account sale, the cashier reads its reason
// in an error dialog, nothing is booked, and with a real customer the same
// basket is paid once.
TEST_F(PaymentScreensEndToEnd, TabletOpenAccountRefusedWithoutACustomerShowsTheBackEndsReason) {
  ASSERT_GT(fillBasket(), 0);
  auto customers = Locator::instance().get<PaymentCustomerPort>();
  ASSERT_TRUE(customers);
  customers->select(PaymentCustomer{.id = QString(), .name = QStringLiteral("Adsız")});
  TabletPaymentRouteModel route;
  TabletPaymentViewModel& view = route.view();
  const QVariantList tiles = view.methods();
  // The tile is found by its payment type, as its position depends on the methods offered; -1
  // means that it is not there.
  int account = -1;
  for (int i = 0; i < tiles.size(); ++i) {
    if (tiles.at(i).toMap().value(QStringLiteral("type")).toInt() == int(PaymentType::currentAccount)) account = i;
  }
  ASSERT_GE(account, 0);
  awaitTask(view.onPaymentMethodSelected(account), 5s);
  ASSERT_EQ(view.page(), "account");
  awaitTask(view.handlePaymentCompletion(), 10s);
  AppAlert& alerts = AppNavigator::alerts();
  ASSERT_TRUE(waitUntil([&] { return alerts.hasOpenAlert(); }, 5s));
  // The last id belongs to the newest alert, and the last row read below is expected to be the
  // same one.
  const int shown = alerts.openAlertIds().back();
  EXPECT_EQ(alerts.kindOf(shown), AppAlert::Kind::Error);
  const QModelIndex row = alerts.index(alerts.rowCount() - 1);
  // The role is looked up by name, so the test does not depend on the model's role numbers.
  EXPECT_EQ(alerts.data(row, alerts.roleNames().key("message")).toString(),
            QStringLiteral("Hata: Bu işlem için bir cari seçmelisiniz. Lütfen cari seçip tekrar deneyin."));
  EXPECT_EQ(ledger->bookedCount(), 0);
  EXPECT_TRUE(book->sales().empty()) << "a refused sale starts nothing";
  // Closed here so that the second payment starts without the old dialog.
  alerts.dismiss();

  customers->select(PaymentCustomer{.id = QStringLiteral("customer-1"), .name = QStringLiteral("Ayşe Yılmaz")});
  drainEvents();
  // Completes again on the same view model and basket: a refusal must leave both ready for another
  // try.
  awaitTask(view.handlePaymentCompletion(), 10s);
  ASSERT_TRUE(waitUntil([&] { return ledger->bookedCount() >= 1; }, 10s));
  drainEvents();
  EXPECT_EQ(ledger->bookedCount(), 1);
  // Exactly one sale in the book, so the refused try left none behind.
  ASSERT_EQ(book->sales().size(), 1u);
  EXPECT_EQ(book->sales().front().customerId.value_or(QString()), QStringLiteral("customer-1"));
}

TEST_F(PaymentScreensEndToEnd, PhoneCashSheetBooksTheSaleOnce) {
  const double total = fillBasket();
  // Starts away from page 0, as the last check waits for the return to 0 and would otherwise pass
  // at once.
  Locator::instance().get<BasketCubit>()->setMobileScreenPageIndex(1);
  PaymentTypeViewModel page;
  awaitTask(page.onPaymentTypeSelected(1), 5s);
  CashSalesModel* sheet = page.cashSheetModel();
  ASSERT_TRUE(sheet);
  auto first = sheet->completePayment();
  // The second tap comes while the first payment is under way and must not start another sale.
  sheet->complete();
  // The sheet pointer is not used after this: once the payment is done the page no longer hands
  // out a sheet model.
  awaitTask(std::move(first), 10s);
  ASSERT_TRUE(waitUntil([&] { return ledger->bookedCount() >= 1; }, 10s));
  drainEvents();
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/StartSale")).size(), 1u);
  EXPECT_EQ(ledger->bookedCount(), 1);
  EXPECT_FALSE(page.cashSheetModel());
  const auto starts = server.requestsTo(QStringLiteral("/App/Sale/StartSale"));
  // The sheet sends the full basket total as the planned amount, without any cash having been
  // typed.
  EXPECT_DOUBLE_EQ((*starts[0].json)["saleGroup"]["plannedPayments"][0]["amount"].get<double>(), total);
  ASSERT_TRUE(waitUntil([] { return Locator::instance().get<BasketCubit>()->state().mobileScreenPageIndex == 0; }, 5s));
}

}  // namespace
}  // namespace oklavo
