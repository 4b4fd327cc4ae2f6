// The activity detail's view model through the real registry against the
// simulated back-end's history, without a window: which id a row opens its
// detail by, the detail that cannot be loaded and its "Kapat", the question
// before a draft of an earlier day becomes today's basket, and the refund of
// an ExternalDevice till that cannot reach its POS device.

#include <gtest/gtest.h>

#include "core/till_link/till_link_ports.h"

#include <QSignalSpy>

#include "kit/widgets/permission_gate.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/config/locator.h"
#include "core/hub/persistent_hub_service.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/router/app_router.h"
#include "core/till_link/till_link_ports.h"
#include "feature/history/cubit/convert_draft_invoice_cubit.h"
#include "feature/history/view/transaction_detail_view_model.h"
#include "feature/history/view/transaction_view_model.h"
#include "feature/sales/sales_routes.h"
#include "testing/backend/history_endpoints.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/sale_session.h"

namespace oklavo {
namespace history_detail {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::waitUntil;

const QString kGet = QStringLiteral("/App/Activity/Get");

class ActivityDetailPage : public testing::SignedInSaleTest {
 protected:
  explicit ActivityDetailPage(QString clientType = QStringLiteral("POS"))
      : SignedInSaleTest(std::move(clientType)) {}

  void SetUp() override {
    SignedInSaleTest::SetUp();
    if (HasFatalFailure()) return;
    history = sim::registerHistoryEndpoints(server, ledger, book);
    if (auto router = AppNavigator::router()) router->replaceAll({AppRoute(kSalesRoute)});
  }

  // An activity of the history, `minutesAgo` before now.
  sim::SimActivity& addActivity(const QString& id, const QString& originalId, int type, int status, int minutesAgo) {
    sim::SimActivity a;
    a.id = id;
    a.originalId = originalId;
    a.at = QDateTime::currentDateTimeUtc().addSecs(-60LL * minutesAgo).toOffsetFromUtc(history->shopOffsetSeconds);
    a.activityType = type;
    a.status = status;
    a.total = 42.5;
    a.paymentType = 0;
    return history->add(std::move(a));
  }

  static int rowOf(const TransactionViewModel& list, const QString& id) {
    const QVariantList rows = list.rows();
    for (int i = 0; i < rows.size(); ++i) {
      if (rows[i].toMap().value(QStringLiteral("id")).toString() == id) return i;
    }
    return -1;
  }
  static QString topRouteName() {
    auto router = AppNavigator::router();
    return router ? router->topRouteName() : QString();
  }
  static bool loaded(const TransactionDetailViewModel& detail) { return detail.state() == QLatin1String("loaded"); }

  std::shared_ptr<sim::SimHistory> history;
};

// A row with a record id of its own ("originalId") opens the detail of that
// id, also for a collection; a row without one opens its row id. Both
// reach the back-end as the "Id" asked for and load.
TEST_F(ActivityDetailPage, ARowOpensItsDetailByItsOriginalIdElseItsId) {
  addActivity(QStringLiteral("row-7"), QStringLiteral("sale-7001"), 1, 2, 5);
  addActivity(QStringLiteral("row-8"), QStringLiteral("col-8001"), 3, 2, 6);
  addActivity(QStringLiteral("row-9"), QString(), 1, 5, 7);

  TransactionViewModel list;
  list.start();
  ASSERT_TRUE(waitUntil([&] { return list.listState() == QLatin1String("loaded"); }, 10s));
  const struct {
    const char* row;
    const char* opened;
    int type;
  } cases[] = {{"row-7", "sale-7001", 1}, {"row-8", "col-8001", 3}, {"row-9", "row-9", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const int index = rowOf(list, QString::fromLatin1(c.row));
    ASSERT_GE(index, 0);
    const QVariantMap args = list.argumentsOf(index);
    EXPECT_EQ(args.value(QStringLiteral("transactionId")).toString(), QString::fromLatin1(c.opened));
    EXPECT_EQ(args.value(QStringLiteral("activityType")).toInt(), c.type);

    // On a phone the row pushes the detail page with those arguments.
    list.openActivity(index);
    ASSERT_EQ(topRouteName(), QStringLiteral("TransactionDetailRoute"));
    auto router = AppNavigator::router();
    EXPECT_EQ(router->data(router->index(router->count() - 1), AppRouter::RouteArgumentsRole).toMap(), args);

    TransactionDetailViewModel detail;
    detail.load(args);
    ASSERT_TRUE(waitUntil([&] { return loaded(detail); }, 10s)) << detail.errorText().toStdString();
    EXPECT_EQ(server.requestsTo(kGet).back().queryValue(QStringLiteral("Id")), QString::fromLatin1(c.opened));
    EXPECT_FALSE(detail.saleCard().value(QStringLiteral("total")).toString().isEmpty());
    router->pop();
  }
}

// A detail the back-end does not know shows its message and "Kapat": on the
// page it goes back, in the dialog over the list it asks the dialog to close
// and leaves the routes alone.
TEST_F(ActivityDetailPage, ADetailThatCannotBeLoadedClosesWithKapat) {
  auto router = AppNavigator::router();
  ASSERT_TRUE(router);
  ASSERT_TRUE(router->pushNamed(QStringLiteral("TransactionDetailRoute"),
                                {{QStringLiteral("transactionId"), QStringLiteral("nope")}, {QStringLiteral("activityType"), 1}}));
  ASSERT_EQ(topRouteName(), QStringLiteral("TransactionDetailRoute"));
  {
    TransactionDetailViewModel page;
    page.load({{QStringLiteral("transactionId"), QStringLiteral("nope")}, {QStringLiteral("activityType"), 1}});
    ASSERT_TRUE(waitUntil([&] { return page.state() == QLatin1String("error"); }, 10s));
    EXPECT_FALSE(page.errorText().isEmpty());
    EXPECT_FALSE(page.canRefund() || page.canConvert() || page.hasInvoiceUrl());
    page.back();
    EXPECT_EQ(topRouteName(), QStringLiteral("SalesRoute"));
  }
  const QStringList before = router->stackNames();
  TransactionDetailViewModel dialog;
  dialog.setEmbedded(true);
  QSignalSpy closing(&dialog, &TransactionDetailViewModel::closeRequested);
  dialog.load({{QStringLiteral("transactionId"), QStringLiteral("nope")}});
  ASSERT_TRUE(waitUntil([&] { return dialog.state() == QLatin1String("error"); }, 10s));
  dialog.back();
  EXPECT_EQ(closing.count(), 1);
  EXPECT_EQ(router->stackNames(), before);
}

// The question before a draft becomes today's basket is asked only for a
// draft of an earlier day in the shop's zone; the day turns at the shop's
// midnight, not at UTC's, also at the turn of a year.
TEST(EarlierDayDraft, TheDayIsTheShopsDay) {
  const QTimeZone shop(3 * 3600);
  const auto at = [&](const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); };
  const struct {
    const char* operation;
    const char* now;
    bool sameDay;
  } cases[] = {
      {"2026-03-10T00:30:00+03:00", "2026-03-10T23:00:00+03:00", true},   // UTC still on the 9th
      {"2026-03-09T21:30:00Z", "2026-03-10T12:00:00+03:00", true},        // the same instant written in UTC
      {"2026-03-09T23:59:00+03:00", "2026-03-10T00:01:00+03:00", false},  // two minutes, an earlier day
      {"2025-12-31T23:30:00+03:00", "2026-01-01T00:10:00+03:00", false},  // the turn of a year
      {"2026-03-10T20:59:00Z", "2026-03-10T23:59:00+03:00", true},
      {"2026-03-10T21:00:00Z", "2026-03-10T23:59:00+03:00", false},       // already the 11th in the shop
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail_actions::isSameShopDay(at(c.operation), at(c.now), shop), c.sameDay) << c.operation;
  }
  EXPECT_TRUE(detail_actions::isSameShopDay(std::nullopt, at("2026-03-10T12:00:00+03:00"), shop));
}

// A draft of yesterday: "Sepete Döndür" first asks; "no" sends nothing and
// leaves the draft listed, "yes" converts it and the basket page follows.
// Today's draft converts without the question.
TEST_F(ActivityDetailPage, ADraftOfAnEarlierDayIsConvertedOnlyAfterTheCashiersYes) {
  const auto draftOf = [&](int daysAgo) {
    sim::SimBasket& basket = book->activeBasketOf(owner);
    EXPECT_FALSE(book->addLine(basket, book->catalogue().at(0), 1, true));
    basket.status = sim::SimBasketStatus::draftSale;
    for (const auto& told : book->onConvertedToDraft) told(basket);
    const QString id = QStringLiteral("draft-") + basket.id;
    sim::SimActivity* draft = history->find(id);
    EXPECT_TRUE(draft);
    if (draft) draft->at = draft->at.addDays(-daysAgo);
    return id;
  };
  const auto converts = [&](const QString& id) {
    return server.requestsTo(QStringLiteral("/App/Invoice/ConvertToBasket/") + id).size();
  };
  const auto openDetail = [&](TransactionDetailViewModel& detail, const QString& id) {
    detail.load({{QStringLiteral("transactionId"), id},
                 {QStringLiteral("activityType"), 1},
                 {QStringLiteral("activityStatus"), 5}});
    EXPECT_TRUE(waitUntil([&] { return loaded(detail); }, 10s)) << detail.errorText().toStdString();
    EXPECT_TRUE(detail.canConvert());
  };
  auto& alerts = AppNavigator::alerts();
  const auto topMessage = [&] {
    return alerts.data(alerts.index(alerts.rowCount() - 1), AppAlert::MessageRole).toString();
  };
  const QString question = QStringLiteral(
      "Bu faturanın bulunduğu günün raporları etkilenecektir ve bu fatura bugün tarihli kesilecektir. Onaylıyor musunuz?");

  const QString yesterday = draftOf(1);
  {
    TransactionDetailViewModel detail;
    openDetail(detail, yesterday);
    detail.convertToBasket(false);
    auto asked = openAlertOf(AppAlert::Kind::Confirm);
    ASSERT_TRUE(asked);
    EXPECT_EQ(topMessage(), question);
    alerts.pressButton(*asked, QStringLiteral("cancel"));
    drainEvents();
    EXPECT_EQ(converts(yesterday), 0u);
    EXPECT_TRUE(history->find(yesterday));
    EXPECT_EQ(topRouteName(), QStringLiteral("SalesRoute"));

    detail.convertToBasket(false);
    asked = openAlertOf(AppAlert::Kind::Confirm);
    ASSERT_TRUE(asked);
    alerts.pressButton(*asked, QStringLiteral("confirm"));
    ASSERT_TRUE(waitUntil([&] { return topRouteName() == QLatin1String("BasketRoute"); }, 10s));
    EXPECT_EQ(converts(yesterday), 1u);
    EXPECT_FALSE(history->find(yesterday));
    EXPECT_EQ(book->activeBasketOf(owner).id, yesterday.mid(6));
  }

  // Today's: converted at once, no question.
  AppNavigator::router()->replaceAll({AppRoute(kSalesRoute)});
  const QString today = draftOf(0);
  ASSERT_TRUE(AppNavigator::router()->pushNamed(
      QStringLiteral("TransactionDetailRoute"), {{QStringLiteral("transactionId"), today}, {QStringLiteral("activityType"), 1}}));
  ASSERT_EQ(topRouteName(), QStringLiteral("TransactionDetailRoute"));
  TransactionDetailViewModel detail;
  openDetail(detail, today);
  auto convert = Locator::instance().get<ConvertDraftInvoiceToBasketCubit>();
  bool succeeded = false;
  QObject::connect(convert.get(), &CubitCore::stateChanged, &detail, [&] {
    if (convert->state().kind == ConvertDraftInvoiceToBasketState::Kind::success) succeeded = true;
  });
  // The sim reuses the converted basket, so its draft may carry the same id.
  const std::size_t sentBefore = converts(today);
  detail.convertToBasket(true);
  ASSERT_TRUE(waitUntil([&] { return succeeded && topRouteName() == QLatin1String("SalesRoute"); }, 10s));
  EXPECT_EQ(converts(today), sentBefore + 1);
  for (int id : alerts.openAlertIds()) EXPECT_NE(alerts.kindOf(id), AppAlert::Kind::Confirm);
  EXPECT_FALSE(AppNavigator::router()->stackNames().contains(QStringLiteral("TransactionDetailRoute")));
}

// An ExternalDevice till whose collection hub is down (its POS device out of
// reach) on the KPay integration: a card sale's refund stops with the
// device message before the cashier is asked; a cash sale, which the till
// refunds without the device, still reaches the question.
class ExternalDeviceRefund : public ActivityDetailPage {
 protected:
  ExternalDeviceRefund() : ActivityDetailPage(QStringLiteral("ExternalDevice")) {}
  void SetUp() override {
    ActivityDetailPage::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(testing::awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::kpay)));
    PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), kpay);
    PermissionSource::instance().setProvider([](const QString&) { return true; });
    toastHostWas = AppNavigator::toasts().hostAttached();
    AppNavigator::toasts().setHostAttached(true);
  }
  void TearDown() override {
    AppNavigator::toasts().setHostAttached(toastHostWas);
    PermissionSource::instance().setProvider(nullptr);
    PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), nullptr);
    ActivityDetailPage::TearDown();
  }
  std::shared_ptr<testing::FakePaymentGateway> kpay = std::make_shared<testing::FakePaymentGateway>(
      QStringLiteral("kpay"), QStringLiteral("KPay"), testing::FakePaymentGateway::kpayLikeCapabilities());
  bool toastHostWas = false;
};

TEST_F(ExternalDeviceRefund, WithoutItsPosDeviceOnlyADevicelessRefundReachesTheQuestion) {
  ASSERT_FALSE(Locator::instance().get<hub::CollectionPersistentHubService>()->isConnected());
  EXPECT_FALSE(TransactionDetailViewModel::canReachPosDevice());
  auto& alerts = AppNavigator::alerts();
  const QString device = QStringLiteral("POS cihazı bağlı değil. Lütfen POS cihazını açıp bağlayın.");

  // The demo sales: "1003" by card, "1001" in cash.
  TransactionDetailViewModel card;
  card.load({{QStringLiteral("transactionId"), QStringLiteral("1003")}, {QStringLiteral("activityType"), 1},
             {QStringLiteral("activityStatus"), 2}});
  ASSERT_TRUE(waitUntil([&] { return loaded(card); }, 10s)) << card.errorText().toStdString();
  ASSERT_TRUE(card.canRefund());
  const int shown = alerts.shownCount();
  card.refund();
  ASSERT_TRUE(waitUntil([&] { return AppNavigator::toasts().message() == device; }, 10s))
      << AppNavigator::toasts().message().toStdString();
  drainEvents();
  EXPECT_EQ(alerts.shownCount(), shown);
  EXPECT_EQ(ledger->cancelCount(QStringLiteral("1003")), 0);
  EXPECT_TRUE(kpay->calls().empty());

  AppNavigator::toasts().hideCurrentSnackBar();
  TransactionDetailViewModel cash;
  cash.load({{QStringLiteral("transactionId"), QStringLiteral("1001")}, {QStringLiteral("activityType"), 1},
             {QStringLiteral("activityStatus"), 2}});
  ASSERT_TRUE(waitUntil([&] { return loaded(cash); }, 10s)) << cash.errorText().toStdString();
  cash.refund();
  const auto asked = openAlertOf(AppAlert::Kind::Confirm);
  ASSERT_TRUE(asked);
  EXPECT_NE(AppNavigator::toasts().message(), device);
  alerts.pressButton(*asked, QStringLiteral("cancel"));
  drainEvents();
  EXPECT_EQ(ledger->cancelCount(QStringLiteral("1001")), 0);
}

// A linked till reaches its POS device only while its relay to the master is
// there and connected.
TEST(LinkedTillPosDevice, OnlyAConnectedRelayReachesTheDevice) {
  struct Relay : SlaveSalesRelay {
    explicit Relay(bool up) : up(up) {}
    QCoro::Task<void> send(SalesRelayMessage) override { co_return; }
    bool isConnected() const override { return up; }
    bool up;
  };
  const Relay down(false);
  const Relay up(true);
  EXPECT_FALSE(TransactionDetailViewModel::linkedTillReachesPosDevice(nullptr));
  EXPECT_FALSE(TransactionDetailViewModel::linkedTillReachesPosDevice(&down));
  EXPECT_TRUE(TransactionDetailViewModel::linkedTillReachesPosDevice(&up));
}

}  // namespace history_detail
}  // namespace oklavo
