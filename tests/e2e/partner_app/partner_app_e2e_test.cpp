// A partner-app sale end to end on a standalone POS till, against the
// simulated back-end and the scriptable partner app (a real program started
// by the URL launcher): basket, take payment, StartSale, the app opened with
// the sale's link, its return link handed over the till's socket, the
// back-end asked, the commit, the basket cleared; and each scripted outcome.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>

#include "app/composition/partner_payment_wiring.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "core/config/client_type.h"
#include "core/partner_payment/partner_payment_callbacks.h"
#include "core/partner_payment/partner_payment_record.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/service/cache_service.h"
#include "core/utils/deep_link_source.h"
#include "core/utils/link_hand_over.h"
#include "core/utils/url_launcher_helper.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/sales/view/payment/tablet_payment_view_model.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/partner_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/overlay_window.h"
#include "tests/support/partner_app.h"
#include "tests/support/sale_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

class PartnerAppEndToEnd : public testing::SignedInSaleTest {
 protected:
  void SetUp() override {
    SignedInSaleTest::SetUp();
    if (HasFatalFailure()) return;
    partner = sim::registerPartnerEndpoints(server);
    // A paid sale closes its basket on the back-end.
    ledger->onBooked.push_back([book = book](const sim::SimSaleCommit& commit) {
      if (commit.isSuccessPayment) book->completeSale(sim::SimSalesLedger::bare(commit.saleId));
    });
    app.install(server.baseUrl());
    awaitTask(partner_payment_wiring::startListener(), 120s);
    callbacks = Locator::instance().get<PartnerPaymentCallbacks>();
  }
  void TearDown() override {
    UrlLauncherHelper::instance().setProgramFor(QString(), QString());
    callbacks.reset();
    SignedInSaleTest::TearDown();
  }

  double fillBasket() {
    const double total = putProductsInBasket(1, 1);
    awaitTask(basketCubit()->getActiveBasket(), 120s);
    EXPECT_EQ(basketCubit()->state().items.size(), 1u);
    return total;
  }

  // Takes a card payment; answers the started sale's id.
  QString pay() {
    PaymentRequest request;
    request.paymentType = PaymentType::creditCard;
    request.totalAmount = fillBasket();
    auto handler = Locator::instance().get<PaymentHandlerService>();
    const bool handed = awaitTask(handler->handlePayment({}, request), 120s);
    EXPECT_TRUE(handed);
    return book->sales().empty() ? QString() : book->sales().back().id;
  }

  static std::shared_ptr<BasketCubit> basketCubit() { return Locator::instance().get<BasketCubit>(); }
  static std::optional<PartnerPaymentRecord> record() {
    return Locator::instance().get<PartnerPaymentRecordStore>()->read();
  }

  std::shared_ptr<sim::SimPartnerService> partner;
  std::shared_ptr<PartnerPaymentCallbacks> callbacks;
  testing::PartnerAppLink app;
};

TEST_F(PartnerAppEndToEnd, EachOutcomeOfTheAppIsCommittedOnceWithItsResult) {
  const struct {
    sim::SimPartnerScript::Outcome outcome;
    bool paid;
    QString reason;
  } cases[] = {
      {sim::SimPartnerScript::Outcome::success, true, QString()},
      {sim::SimPartnerScript::Outcome::failure, false, QStringLiteral("Kart reddedildi")},
      {sim::SimPartnerScript::Outcome::cancel, false, QStringLiteral("Kullanıcı iptal etti")},
  };
  int booked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(sim::SimPartnerService::outcomeName(c.outcome).toStdString());
    partner->scriptEvery({c.outcome, 20, c.reason, 0});
    const QString saleId = pay();
    ASSERT_FALSE(saleId.isEmpty());
    const QString soldBasket = book->sales().back().basketId;
    EXPECT_TRUE(PaymentHandlerService::paymentLoadingActive());
    ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr; }, 120s));
    ASSERT_TRUE(waitUntil([&] { return !record(); }, 120s));
    const auto* commit = ledger->committed(saleId);
    EXPECT_EQ(commit->isSuccessPayment, c.paid);
    EXPECT_EQ(commit->attempts, 1);
    EXPECT_EQ(ledger->bookedCount(), ++booked);
    ASSERT_NE(partner->collection(saleId), nullptr);
    EXPECT_EQ(partner->collection(saleId)->delivered, std::optional<bool>(true));
    EXPECT_FALSE(PaymentHandlerService::paymentLoadingActive());
    // The back-end was asked before anything was committed.
    EXPECT_FALSE(server.requestsTo(sim::kPartnerStatusPath).empty());
    if (c.paid) {
      // The till reloaded the back-end's new, empty basket.
      ASSERT_TRUE(waitUntil(
          [&] {
            const auto& state = basketCubit()->state();
            return state.items.empty() && state.basketId && *state.basketId != soldBasket;
          },
          120s));
    } else {
      EXPECT_EQ(basketCubit()->state().items.size(), 1u) << "a failed payment keeps the basket";
      awaitTask(basketCubit()->clear(true), 120s);
    }
  }
}

TEST_F(PartnerAppEndToEnd, AnAppThatNeverReturnsLeavesTheSaleOpenAndRecoveryWaits) {
  partner->scriptEvery({sim::SimPartnerScript::Outcome::never, 0, {}, 0});
  const QString saleId = pay();
  ASSERT_TRUE(waitUntil([&] { return partner->collection(saleId) != nullptr; }, 120s));
  ASSERT_TRUE(record());
  EXPECT_EQ(record()->saleId, saleId);
  const auto result = awaitTask(callbacks->recoverPending(), 120s);
  EXPECT_EQ(result.kind, PartnerPaymentCallbacks::Settlement::waiting);
  EXPECT_EQ(ledger->committed(saleId), nullptr);
  EXPECT_TRUE(record());
  EXPECT_TRUE(PaymentHandlerService::paymentLoadingActive());
}

TEST_F(PartnerAppEndToEnd, AForgedSuccessLinkForTheLaunchedSaleIsNotCountedAsPaid) {
  partner->scriptEvery({sim::SimPartnerScript::Outcome::never, 0, {}, 0});
  const QString saleId = pay();
  ASSERT_TRUE(waitUntil([&] { return partner->collection(saleId) != nullptr; }, 120s));
  // Any program of the user can open a link; the partner service reported nothing paid.
  QSignalSpy handled(callbacks.get(), &PartnerPaymentCallbacks::linkHandled);
  DeepLinkSource::instance().deliver(QStringLiteral("https://oklavo.app/tesvo_gateway?result=true&basketReferenceCode=") +
                                     saleId);
  ASSERT_TRUE(waitUntil([&] { return handled.count() > 0; }, 120s));
  EXPECT_EQ(ledger->committed(saleId), nullptr);
  EXPECT_TRUE(record());
  EXPECT_EQ(basketCubit()->state().items.size(), 1u);
}

TEST_F(PartnerAppEndToEnd, AfterARegistryResetTheReturnLinkStillReachesTheTill) {
  partner->scriptEvery({sim::SimPartnerScript::Outcome::never, 0, {}, 0});
  const QString saleId = pay();
  ASSERT_TRUE(waitUntil([&] { return partner->collection(saleId) != nullptr; }, 120s));
  // A sign-out rebuilds every service; the sale's record stays on the till.
  awaitTask(Locator::reset(), 120s);
  callbacks = Locator::instance().get<PartnerPaymentCallbacks>();
  ASSERT_TRUE(record());
  QSignalSpy handled(callbacks.get(), &PartnerPaymentCallbacks::linkHandled);
  DeepLinkSource::instance().deliver(QStringLiteral("https://oklavo.app/tesvo_gateway?result=false&basketReferenceCode=") +
                                     saleId);
  ASSERT_TRUE(waitUntil([&] { return handled.count() > 0; }, 120s));
  ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr; }, 120s));
  EXPECT_FALSE(ledger->committed(saleId)->isSuccessPayment);
  EXPECT_FALSE(record());
}

TEST_F(PartnerAppEndToEnd, TheTabletCardPagePaysThroughTheAppOnce) {
  partner->scriptEvery({sim::SimPartnerScript::Outcome::success, 20, {}, 0});
  fillBasket();
  const QString soldBasket = *basketCubit()->state().basketId;
  TabletPaymentRouteModel route;
  TabletPaymentViewModel& view = route.view();
  // The card page starts the payment by itself; more taps on the card change nothing.
  auto chosen = view.onPaymentMethodSelected(0);
  view.selectMethod(0);
  view.selectMethod(0);
  awaitTask(std::move(chosen), 120s);
  ASSERT_EQ(view.page(), "card");

  ASSERT_TRUE(waitUntil([&] { return !book->sales().empty(); }, 120s));
  const QString saleId = book->sales().back().id;
  ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr; }, 120s));
  ASSERT_TRUE(waitUntil([&] { return !record(); }, 120s));
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/StartSale")).size(), 1u);
  EXPECT_EQ(ledger->bookedCount(), 1);
  EXPECT_TRUE(ledger->committed(saleId)->isSuccessPayment);
  EXPECT_EQ(ledger->committed(saleId)->attempts, 1);
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto& state = basketCubit()->state();
        return state.items.empty() && state.basketId && *state.basketId != soldBasket;
      },
      120s));
  EXPECT_FALSE(PaymentHandlerService::paymentLoadingActive());
}

// The back-end refuses the commit for 5 s just as the partner app returns
// with a paid sale: the till books it within 15 s of the return (the
// back-off, not the minute's check), once, and the cashier's toast reads the
// till's Turkish text, never the failure's.
TEST_F(PartnerAppEndToEnd, AFiveSecondOutageAtTheCommitBooksTheSaleWithinFifteenSeconds) {
  // The phone's width, where the long text must wrap.
  testing::OverlayWindow overlay(QSize(400, 800));
  ASSERT_TRUE(overlay.exposed()) << overlay.warnings().join(QLatin1Char('\n')).toStdString();
  const QString commitPath = QStringLiteral("/App/Sale/CommitSale");
  server.dropEvery(commitPath);
  partner->scriptEvery({sim::SimPartnerScript::Outcome::success, 20, {}, 0});
  const QString saleId = pay();
  ASSERT_FALSE(saleId.isEmpty());

  const QString told = QStringLiteral("📌 Ödeme Başarılı - Kayıt Hatası - Ödeme sonucu sisteme kaydedilemedi: sunucuya "
                                      "ulaşılamadı. Sonuç birkaç saniye içinde kendiliğinden yeniden gönderilecek; "
                                      "ödemeyi tekrar almayın.");
  ASSERT_TRUE(waitUntil([&] { return overlay.toastText() == told; }, 120s)) << overlay.toastText().toStdString();
  QElapsedTimer sinceFailure;
  sinceFailure.start();
  // Whole, once it has slid in.
  EXPECT_TRUE(waitUntil([&] { return overlay.shownWhole(told); }, 10s));
  EXPECT_TRUE(overlay.save(QStringLiteral("partner_commit_outage_toast_400x800")));
  EXPECT_EQ(ledger->committed(saleId), nullptr);
  EXPECT_TRUE(record());

  // Back after 5 s.
  ASSERT_TRUE(waitUntil([&] { return sinceFailure.elapsed() >= 5000; }, 30s));
  server.stopDropping(commitPath);
  ASSERT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr; }, 60s));
  EXPECT_LT(sinceFailure.elapsed(), 15000) << "booked " << sinceFailure.elapsed() << " ms after the failed commit";
  ASSERT_TRUE(waitUntil([&] { return !record(); }, 30s));
  EXPECT_TRUE(ledger->committed(saleId)->isSuccessPayment);
  EXPECT_EQ(ledger->committed(saleId)->attempts, 1);
  EXPECT_EQ(ledger->bookedCount(), 1);
  EXPECT_TRUE(overlay.warnings().isEmpty()) << overlay.warnings().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace oklavo
