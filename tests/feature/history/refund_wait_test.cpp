// The refund of a card sale from its detail on an ExternalDevice till, which
// asks the sales point's POS till over the sales hub of the simulated
// back-end, with the alerts drawn in a real window and pressed with the
// mouse: the waiting dialog ("İade işlemi yapılıyor...") can be left while
// the back-end stays silent, ends by itself after its bound, and an outcome
// that comes later is still shown; the back-end's refusal and its done
// cancel reach the cashier as such.

#include <gtest/gtest.h>

#include "core/router/app_router.h"
#include "feature/history/view/transaction_detail_view_model.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "feature/sale_cancel/sale_cancel_module.h"
#include "feature/sales/sales_routes.h"
#include "kit/widgets/permission_gate.h"
#include "testing/backend/history_endpoints.h"
#include "tests/app/payment_flow/payment_flow_world.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window.h"
#include "tests/support/qml_window.h"

namespace oklavo {
namespace refund_wait {

using namespace std::chrono_literals;
using testing::waitUntil;
using Answer = sim::SimPaymentHubs::CancelAnswer;

const QString kRunning = QStringLiteral("İade işlemi yapılıyor...");
const QString kLeave = QStringLiteral("Beklemeyi Bırak");
const QString kPending = QStringLiteral(
    "İade sonucu henüz gelmedi; iade POS cihazında sürüyor olabilir. Sonuç gelince bildirilecek; talep yeniden "
    "gönderilmez.");
const QString kStillOpen = QStringLiteral(
    "Bu satış için gönderilen iade talebinin sonucu henüz gelmedi; iade POS cihazında sürüyor olabilir. Talep yeniden "
    "gönderilmedi, sonuç gelince bildirilecek.");
const QString kStillValid = QStringLiteral("İptal tamamlanmadı, satış hâlâ geçerli.");
const QString kDone = QStringLiteral("İade işlemi tamamlandı");
// The demo sale paid by card.
const QString kCardSale = QStringLiteral("1003");

class RefundOverTheHub : public testing::PaymentFlowWorld {
 protected:
  RefundOverTheHub() : PaymentFlowWorld(QStringLiteral("ExternalDevice")) {}
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    if (HasFatalFailure()) return;
    history = sim::registerHistoryEndpoints(server, ledger, book);
    // A card sale of a PAVO sales point is refunded on the POS till's terminal.
    useIntegration(PosIntegrationType::pavo);
    PermissionSource::instance().setProvider([](const QString&) { return true; });
    if (auto router = AppNavigator::router()) router->replaceAll({AppRoute(kSalesRoute)});
    startHubs();
  }
  void TearDown() override {
    PermissionSource::instance().setProvider(nullptr);
    AppNavigator::toasts().hideCurrentSnackBar();
    PaymentFlowWorld::TearDown();
  }

  // The card sale's detail, loaded, with the refund asked for and confirmed
  // with a click on "Evet".
  void startRefund(TransactionDetailViewModel& detail, testing::OverlayWindow& overlay) {
    detail.load({{QStringLiteral("transactionId"), kCardSale}, {QStringLiteral("activityType"), 1},
                 {QStringLiteral("activityStatus"), 2}});
    ASSERT_TRUE(waitUntil([&] { return detail.state() == QLatin1String("loaded"); }, 10s)) << detail.errorText().toStdString();
    ASSERT_TRUE(detail.canRefund());
    detail.refund();
    QQuickItem* yes = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (yes = overlay.button(QStringLiteral("Evet"))) != nullptr; }, 10s));
    ASSERT_TRUE(overlay.click(yes));
  }
  // The detail page of `saleId` in a window of its own, loaded.
  std::unique_ptr<testing::QmlSnippetWindow> openPage(const QString& saleId, QSize size = QSize(400, 800)) {
    auto page = std::make_unique<testing::QmlSnippetWindow>(
        QByteArray("import QtQuick\nimport Oklavo.Feature.History\nTransactionDetailView {}"), size,
        QStringLiteral("qrc:/refund_page.qml"), testing::QmlSnippetWindow::withFeatureTypes);
    EXPECT_TRUE(page->root()) << page->error().toStdString();
    if (!page->root()) return page;
    page->root()->setProperty("routeArguments", QVariantMap{{QStringLiteral("transactionId"), saleId},
                                                            {QStringLiteral("activityType"), 1},
                                                            {QStringLiteral("activityStatus"), 2}});
    pageModel = qobject_cast<TransactionDetailViewModel*>(
        testing::findNamed(page->root(), QStringLiteral("transactionDetailViewModel")));
    EXPECT_TRUE(pageModel);
    EXPECT_TRUE(waitUntil([&] { return pageModel && pageModel->state() == QLatin1String("loaded"); }, 10s));
    EXPECT_TRUE(page->frame());
    return page;
  }
  static QQuickItem* visibleNamed(testing::QmlSnippetWindow& page, const QString& name) {
    for (QQuickItem* item : testing::visibleItems(page.window().contentItem())) {
      if (item->objectName() == name) return item;
    }
    return nullptr;
  }
  // The entries the page's menu offers, opened with a click (and closed
  // again unless `choose` names one, which is clicked).
  QStringList menuEntries(testing::QmlSnippetWindow& page, const QString& choose = QString()) {
    QQuickItem* button = page.find("detailOverflowMenuButton");
    if (!button || !button->isVisible()) return {};
    page.click(button);
    const QStringList names{QStringLiteral("receipt"), QStringLiteral("refund"), QStringLiteral("refundStatus"),
                            QStringLiteral("convertToBasket")};
    QStringList shown;
    waitUntil([&] {
      shown.clear();
      for (const QString& n : names) {
        if (visibleNamed(page, QStringLiteral("detailMenuEntry_") + n)) shown << n;
      }
      return !shown.isEmpty();
    }, 2s);
    if (QQuickItem* chosen = choose.isEmpty() ? nullptr : visibleNamed(page, QStringLiteral("detailMenuEntry_") + choose)) {
      page.click(chosen);
    } else {
      QTest::keyClick(&page.window(), Qt::Key_Escape);
    }
    return shown;
  }
  // The till started again on its profile: a new cancel state holder over
  // the same stored settings (what lived in memory is gone).
  static void restartCancels() {
    Locator::instance().unregister<CancelSaleCubit>();
    for (const ServiceRegistration& r : SaleCancelModule().services()) r.add(Locator::instance());
  }

  TransactionDetailViewModel* pageModel = nullptr;
  std::shared_ptr<sim::SimHistory> history;

  static bool waiting(const testing::OverlayWindow& overlay) {
    return overlay.shown("alertMessage").contains(kRunning) && overlay.button(kLeave) != nullptr;
  }
};

TEST_F(RefundOverTheHub, ARefundTheBackEndDoesNotAnswerCanBeLeftAndItsLateOutcomeIsStillShown) {
  testing::OverlayWindow overlay(QSize(400, 800));
  ASSERT_TRUE(overlay.exposed());
  payments->cancelAnswer = Answer::held;
  TransactionDetailViewModel detail;
  ASSERT_NO_FATAL_FAILURE(startRefund(detail, overlay));
  ASSERT_TRUE(waitUntil([&] { return waiting(overlay) && payments->heldCancelCount() == 1; }, 10s))
      << overlay.shown("alertMessage").join(QLatin1Char('|')).toStdString();

  // The cashier stops waiting: the dialog goes, the toast says why, and the
  // page does not offer the refund again while its outcome is open.
  ASSERT_TRUE(overlay.click(overlay.button(kLeave)));
  ASSERT_TRUE(waitUntil([&] { return overlay.toastText() == kPending; }, 10s)) << overlay.toastText().toStdString();
  EXPECT_FALSE(overlay.shown("alertMessage").contains(kRunning));
  EXPECT_FALSE(detail.canRefund());
  EXPECT_EQ(ledger->cancelCount(kCardSale), 0);

  // The POS till's cancel comes later: booked once, shown, the page closes.
  const int pops = AppNavigator::router()->count();
  EXPECT_EQ(payments->releaseHeldCancels(true), 1);
  ASSERT_TRUE(waitUntil([&] { return overlay.shown("alertMessage").contains(QStringLiteral("İade işlemi tamamlandı")); }, 10s))
      << overlay.shown("alertMessage").join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(ledger->cancelCount(kCardSale), 1);
  EXPECT_EQ(ledger->statusOf(kCardSale), std::optional<int>(3));
  EXPECT_LE(AppNavigator::router()->count(), pops);
  EXPECT_TRUE(overlay.warnings().isEmpty()) << overlay.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(RefundOverTheHub, TheRefundWaitEndsByItselfAfterItsBound) {
  testing::OverlayWindow overlay(QSize(1280, 800));
  ASSERT_TRUE(overlay.exposed());
  payments->cancelAnswer = Answer::held;
  TransactionDetailViewModel detail;
  // The wait's bound on a clock the test moves (only the dialog's timer is
  // started while it stands in).
  testing::ManualClock clock(QDateTime::currentDateTime());
  {
    DefaultTimeOverride time(clock, clock);
    ASSERT_NO_FATAL_FAILURE(startRefund(detail, overlay));
    ASSERT_TRUE(waitUntil([&] { return waiting(overlay); }, 10s));
  }
  ASSERT_TRUE(waitUntil([&] { return payments->heldCancelCount() == 1; }, 10s));
  clock.advance(TransactionDetailViewModel::kRefundWaitMs - 1);
  testing::drainEvents();
  EXPECT_TRUE(waiting(overlay)) << "closed before its bound";
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return !waiting(overlay) && overlay.toastText() == kPending; }, 10s));
  EXPECT_EQ(ledger->cancelCount(kCardSale), 0);
}

TEST_F(RefundOverTheHub, TheBackEndsRefusalAndItsDoneCancelReachTheCashier) {
  testing::OverlayWindow overlay(QSize(1280, 800));
  ASSERT_TRUE(overlay.exposed());
  {
    SCOPED_TRACE("refused");
    payments->cancelAnswer = Answer::refused;
    TransactionDetailViewModel detail;
    ASSERT_NO_FATAL_FAILURE(startRefund(detail, overlay));
    ASSERT_TRUE(waitUntil(
        [&] { return overlay.shown("alertMessage").contains(QStringLiteral("İptal tamamlanmadı, satış hâlâ geçerli.")); }, 10s))
        << overlay.shown("alertMessage").join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(overlay.shown("alertMessage").contains(kRunning));
    EXPECT_EQ(ledger->cancelCount(kCardSale), 0);
    AppNavigator::alerts().dismiss();
  }
  {
    SCOPED_TRACE("cancelled");
    payments->cancelAnswer = Answer::cancelled;
    TransactionDetailViewModel detail;
    ASSERT_NO_FATAL_FAILURE(startRefund(detail, overlay));
    ASSERT_TRUE(waitUntil([&] { return overlay.shown("alertMessage").contains(QStringLiteral("İade işlemi tamamlandı")); }, 10s))
        << overlay.shown("alertMessage").join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ledger->cancelCount(kCardSale), 1);
  }
  // A sale refunded once is not asked for again, and a refusal the hub
  // reports for it later does not make it valid.
  payments->cancelAnswer = Answer::cancelled;
  AppNavigator::alerts().dismiss();
  auto cancels = Locator::instance().get<CancelSaleCubit>();
  QCoro::Task<void> again = cancels->requestCancel(kCardSale, QStringLiteral("s-") + kCardSale, {});
  testing::awaitTask(std::move(again), 10s);
  hubs->push(sim::SimHub::sales, QString(), QStringLiteral("CommittedCancelSale"),
             nlohmann::ordered_json{{"saleId", (QStringLiteral("s-") + kCardSale).toStdString()}, {"isSuccess", false}});
  const int pushed = AppNavigator::alerts().shownCount();
  testing::drainEvents();
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<CancelSaleIdle>(cancels->state()); }, 10s));
  EXPECT_FALSE(overlay.shown("alertMessage").contains(kStillValid));
  EXPECT_EQ(AppNavigator::alerts().shownCount(), pushed);
  EXPECT_EQ(ledger->cancelCount(kCardSale), 1);
}

// A refund left waiting ("Beklemeyi Bırak") is never sent a second time:
// the page opened again, also after a restart of the till, shows the
// request as open and asks the back-end instead of offering the refund;
// the POS till's answer that comes just after is shown on the screen, the
// page ends, and the refunded sale never reads as valid.
TEST_F(RefundOverTheHub, ARefundLeftWaitingIsNeverSentAgainAndItsLateAnswerIsShown) {
  ledger->addCompleted(QStringLiteral("1004"),
                       nlohmann::ordered_json::parse(R"([{"paymentTypeId": 1, "paymentType": "Kredi Kartı",
                                                          "paymentAmount": 40.0, "transactionReference": "5522"}])"),
                       40.0);
  sim::SimActivity second;
  second.id = second.originalId = QStringLiteral("1004");
  second.at = QDateTime::currentDateTimeUtc().toOffsetFromUtc(history->shopOffsetSeconds);
  second.total = 40.0;
  second.payments = nlohmann::ordered_json::parse(
      R"([{"paymentType": "CreditCard", "amount": {"value": 40.0, "currency": "TRY"}, "transactionReference": "5522"}])");
  history->add(second);
  testing::OverlayWindow overlay(QSize(1280, 800));
  ASSERT_TRUE(overlay.exposed());
  payments->cancelAnswer = Answer::held;
  struct Case {
    const char* name;
    QString sale;
    bool restart;
  };
  for (const Case& c : {Case{"page opened again", kCardSale, false}, Case{"after a restart", QStringLiteral("1004"), true}}) {
    SCOPED_TRACE(c.name);
    {
      auto page = openPage(c.sale);
      ASSERT_TRUE(page->root() && pageModel);
      ASSERT_TRUE(menuEntries(*page, QStringLiteral("refund")).contains(QStringLiteral("refund")));
      QQuickItem* yes = nullptr;
      ASSERT_TRUE(waitUntil([&] { return (yes = overlay.button(QStringLiteral("Evet"))) != nullptr; }, 10s));
      ASSERT_TRUE(overlay.click(yes));
      ASSERT_TRUE(waitUntil([&] { return waiting(overlay) && payments->heldCancelCount() == 1; }, 10s));
      ASSERT_TRUE(overlay.click(overlay.button(kLeave)));
      ASSERT_TRUE(waitUntil([&] { return overlay.toastText() == kPending; }, 10s)) << overlay.toastText().toStdString();
      const QStringList left = menuEntries(*page);
      EXPECT_TRUE(left.contains(QStringLiteral("refundStatus")) && !left.contains(QStringLiteral("refund")))
          << left.join(QLatin1Char(' ')).toStdString();
      EXPECT_TRUE(page->warnings().isEmpty()) << page->warnings().join(QLatin1Char('\n')).toStdString();
    }
    AppNavigator::toasts().hideCurrentSnackBar();
    if (c.restart) restartCancels();

    auto page = openPage(c.sale);
    ASSERT_TRUE(page->root() && pageModel);
    // Asked about at once: still open at the POS till.
    ASSERT_TRUE(waitUntil([&] { return overlay.toastText() == kStillOpen; }, 10s)) << overlay.toastText().toStdString();
    const QStringList open = menuEntries(*page);
    EXPECT_TRUE(open.contains(QStringLiteral("refundStatus")) && !open.contains(QStringLiteral("refund")))
        << open.join(QLatin1Char(' ')).toStdString();
    AppNavigator::toasts().hideCurrentSnackBar();
    menuEntries(*page, QStringLiteral("refundStatus"));
    ASSERT_TRUE(waitUntil([&] { return overlay.toastText() == kStillOpen; }, 10s)) << overlay.toastText().toStdString();
    EXPECT_EQ(payments->heldCancelCount(), 1) << "a second cancel was sent";
    EXPECT_EQ(ledger->cancelCount(c.sale), 0);

    // The POS till's answer comes now.
    const int before = AppNavigator::alerts().shownCount();
    EXPECT_EQ(payments->releaseHeldCancels(true), 1);
    ASSERT_TRUE(waitUntil([&] { return overlay.shown("alertMessage").contains(kDone); }, 10s))
        << overlay.shown("alertMessage").join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(AppNavigator::alerts().shownCount(), before + 1) << "the outcome is told once";
    EXPECT_EQ(ledger->cancelCount(c.sale), 1);
    EXPECT_EQ(ledger->statusOf(c.sale), std::optional<int>(3));
    const QStringList after = menuEntries(*page);
    EXPECT_FALSE(after.contains(QStringLiteral("refund")) || after.contains(QStringLiteral("refundStatus")))
        << after.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(overlay.shown("alertMessage").contains(kStillValid));
    EXPECT_TRUE(page->warnings().isEmpty()) << page->warnings().join(QLatin1Char('\n')).toStdString();
    AppNavigator::alerts().dismiss();
  }
  EXPECT_TRUE(overlay.warnings().isEmpty()) << overlay.warnings().join(QLatin1Char('\n')).toStdString();
}

}  // namespace refund_wait
}  // namespace oklavo
