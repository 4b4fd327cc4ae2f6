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
#include "feature/sales/sales_routes.h"
#include "kit/widgets/permission_gate.h"
#include "testing/backend/history_endpoints.h"
#include "tests/app/payment_flow/payment_flow_world.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window.h"

namespace oklavo {
namespace refund_wait {

using namespace std::chrono_literals;
using testing::waitUntil;
using Answer = sim::SimPaymentHubs::CancelAnswer;

const QString kRunning = QStringLiteral("İade işlemi yapılıyor...");
const QString kLeave = QStringLiteral("Beklemeyi Bırak");
const QString kPending = QStringLiteral(
    "İade sonucu henüz gelmedi; iade POS cihazında sürüyor olabilir. Tekrar iade etmeden önce işlem listesinden "
    "satışın durumunu kontrol edin.");
// The demo sale paid by card.
const QString kCardSale = QStringLiteral("1003");

class RefundOverTheHub : public testing::PaymentFlowWorld {
 protected:
  RefundOverTheHub() : PaymentFlowWorld(QStringLiteral("ExternalDevice")) {}
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    if (HasFatalFailure()) return;
    sim::registerHistoryEndpoints(server, ledger, book);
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
  // A sale cancelled once is not cancelled again: the POS till refuses it.
  payments->cancelAnswer = Answer::cancelled;
  AppNavigator::alerts().dismiss();
  auto cancels = Locator::instance().get<CancelSaleCubit>();
  QCoro::Task<void> again = cancels->requestCancel(kCardSale, QStringLiteral("s-") + kCardSale, {});
  testing::awaitTask(std::move(again), 10s);
  ASSERT_TRUE(waitUntil(
      [&] { return overlay.shown("alertMessage").contains(QStringLiteral("İptal tamamlanmadı, satış hâlâ geçerli.")); }, 10s));
  EXPECT_EQ(ledger->cancelCount(kCardSale), 1);
}

}  // namespace refund_wait
}  // namespace oklavo
