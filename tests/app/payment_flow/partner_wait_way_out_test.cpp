// The way out of a partner payment that stays open, as the cashier uses it:
// a real window shows the till's alerts over the sales screen, the cashier
// presses pay on the basket whose earlier payment the partner service keeps
// pending past its bound, and clicks the offered buttons with the mouse.
// "Beklemeye Devam Et" changes nothing; "Beklemeyi Sonlandır" asks the
// partner service again and books the earlier sale not paid, and the same
// basket is then paid. Pictures of the screen at both widths are written for
// a person to look at.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QQuickItem>

#include "app/composition/feature_modules.h"
#include "core/config/build_info.h"
#include "core/partner_payment/partner_payment_callbacks.h"
#include "core/partner_payment/partner_payment_record.h"
#include "core/router/app_router.h"
#include "core/utils/formatters.h"
#include "core/utils/unawaited.h"
#include "core/utils/url_launcher_helper.h"
#include "feature/sales/sales_routes.h"
#include "l10n/partner_payment_texts_tr.h"
#include "l10n/payment_flow_texts_tr.h"
#include "testing/backend/catalogue_endpoints.h"
#include "testing/backend/partner_endpoints.h"
#include "tests/app/payment_flow/payment_flow_world.h"
#include "tests/support/qml_items.h"
#include "tests/support/qml_window.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

const QByteArray kScreen = QByteArrayLiteral(R"(
import QtQuick
import Oklavo.App
RootContent { router: appRouter; alerts: appAlerts; toasts: appToasts }
)");

QQuickItem* buttonOnScreen(QQuickWindow& window, const QString& text) {
  return testing::visibleButton(window.contentItem(), text);
}
QStringList textsOnScreen(QQuickWindow& window, const char* objectName) {
  return testing::visibleTexts(window.contentItem(), QString::fromLatin1(objectName));
}

// The window as it stands, for a person to look at.
void saveShot(QQuickWindow& window, const QString& name) {
  const QImage image = window.grabWindow();
  EXPECT_FALSE(image.isNull());
  image.save(testing::screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class PartnerWaitWayOut : public testing::PaymentFlowWorld {
 protected:
  struct RecordingPartner : PartnerPaymentLauncher {
    std::vector<QString> launched;
    QCoro::Task<void> launchPaymentApp(QString saleId, PaymentType) override {
      launched.push_back(saleId);
      co_return;
    }
    QCoro::Task<void> launchPaymentAppWithoutContext(QString) override { co_return; }
  };

  void SetUp() override {
    PaymentFlowWorld::SetUp();
    if (HasFatalFailure()) return;
    partnerService = sim::registerPartnerEndpoints(server);
    sim::registerCatalogueEndpoints(server);
    Locator::instance().unregister<PartnerPaymentLauncher>();
    Locator::instance().registerSingleton<PartnerPaymentLauncher>(
        [this]() -> std::shared_ptr<PartnerPaymentLauncher> { return partner; });
    if (auto router = AppNavigator::router()) router->replaceAll({AppRoute(kSalesRoute)});
  }

  // The basket's earlier sale, handed to the partner app; the partner
  // service holds it pending.
  QString earlierSale(double total) {
    const auto started = pay(payment(PaymentType::creditCard, total));
    EXPECT_TRUE(std::holds_alternative<bool>(started) && std::get<bool>(started));
    const QString saleId = partner->launched.back();
    partnerService->scriptEvery({sim::SimPartnerScript::Outcome::never});
    partnerService->launch(saleId);
    return saleId;
  }
  // Its record as the launcher writes it, launched `minutesAgo` minutes ago
  // (the time the record holds; nothing waits).
  void launchedMinutesAgo(const QString& saleId, int minutesAgo, double total) {
    PartnerPaymentRecord record;
    record.saleId = saleId;
    record.action = QStringLiteral("payment");
    record.launchedAt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    record.basketId = *basketCubit()->state().basketId;
    record.amount = total;
    EXPECT_TRUE(awaitTask(Locator::instance().get<PartnerPaymentRecordStore>()->write(record)));
  }

  // The sales screen with the till's alerts and toasts above it, in a real
  // window of that size.
  static std::unique_ptr<testing::QmlSnippetWindow> cashierScreen(QSize size) {
    return std::make_unique<testing::QmlSnippetWindow>(
        kScreen, size, QStringLiteral("qrc:/oklavo/way_out.qml"), testing::QmlSnippetWindow::withFeatureTypes,
        std::vector<std::pair<QString, QObject*>>{{QStringLiteral("appRouter"), AppNavigator::router().get()},
                                                  {QStringLiteral("appAlerts"), &AppNavigator::alerts()},
                                                  {QStringLiteral("appToasts"), &AppNavigator::toasts()}});
  }
  // The cashier presses pay; `done` is set once the press has ended (the
  // test answers the alerts meanwhile).
  void payWithoutWaiting(double total, bool* done) {
    unawaited([](std::shared_ptr<PaymentHandlerService> handler, PaymentRequest request, bool* done) -> QCoro::Task<void> {
      co_await handler->handlePayment({}, std::move(request));
      *done = true;
    }(handler(), payment(PaymentType::creditCard, total), done));
  }

  // The app of sale `saleId` hands the till its return link, with the
  // reason the partner service has for it.
  void appReturns(const QString& saleId, bool success) {
    const QString url = QStringLiteral("https://") + build_info::productWebHost() +
                        QStringLiteral("/tesvo_gateway?result=") + (success ? QStringLiteral("true") : QStringLiteral("false")) +
                        QStringLiteral("&reason=") + QString::fromLatin1(QUrl::toPercentEncoding(partnerService->reasonOf(saleId))) +
                        QStringLiteral("&basketReferenceCode=") + saleId;
    auto callbacks = Locator::instance().get<PartnerPaymentCallbacks>();
    awaitTask(callbacks->handleUri(url, QStringLiteral("stream")), std::chrono::seconds(10));
  }

  // The basket's sale is handed to the app, which is held at its launch: the
  // partner service has seen nothing of it. Eleven minutes on the cashier
  // presses pay on the same basket and is offered the way out (while the
  // partner service is asked, the loading speaks of the payment app), takes
  // it, and the sale is booked not paid; nothing else starts. Then the app
  // finishes after all and charges the customer: its return link comes.
  // Answers the sale.
  QString endTheWaitOfAnAppHeldAtItsLaunch(testing::QmlSnippetWindow& screen, double total) {
    const auto started = pay(payment(PaymentType::creditCard, total));
    EXPECT_TRUE(std::holds_alternative<bool>(started) && std::get<bool>(started));
    const QString saleId = partner->launched.back();
    EXPECT_EQ(partnerService->statusOf(saleId), QStringLiteral("unknown"));
    launchedMinutesAgo(saleId, 11, total);

    server.script(sim::kPartnerStatusPath, sim::ScriptedReply::held());
    bool ended = false;
    payWithoutWaiting(total, &ended);
    EXPECT_TRUE(waitUntil([&] { return server.heldCount(sim::kPartnerStatusPath) == 1; }, 10s));
    EXPECT_TRUE(waitUntil([&] {
      return textsOnScreen(screen.window(), "alertMessage").contains(paymentflowtexts::partnerCheckMessage());
    }, 10s)) << textsOnScreen(screen.window(), "alertMessage").join('|').toStdString();
    server.release(sim::kPartnerStatusPath);
    QQuickItem* endWait = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (endWait = buttonOnScreen(screen.window(), paymentflowtexts::endEarlierPaymentConfirm())); }, 10s))
        << "the till decided without the cashier";
    if (!endWait) return saleId;
    EXPECT_TRUE(textsOnScreen(screen.window(), "alertMessage").join(' ').contains(QStringLiteral("yine de tamamlayabilir")));
    screen.click(endWait);
    EXPECT_TRUE(waitUntil([&] { return ended; }, 10s));
    EXPECT_TRUE(waitUntil([&] { return ledger->committed(saleId) != nullptr; }, 10s));
    if (ledger->committed(saleId)) EXPECT_FALSE(ledger->committed(saleId)->isSuccessPayment);
    EXPECT_EQ(partner->launched.size(), 1u) << "a new sale was charged in the press that ended the wait";
    QQuickItem* close = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (close = buttonOnScreen(screen.window(), QStringLiteral("Kapat"))); }, 10s));
    if (close) screen.click(close);

    partnerService->scriptEvery({sim::SimPartnerScript::Outcome::success});
    partnerService->launch(saleId);
    appReturns(saleId, true);
    return saleId;
  }
  // The notice of a payment taken after all, as the window shows it.
  static bool lateNoticeShown(QQuickWindow& window, const QString& saleId, double total) {
    const QStringList titles = textsOnScreen(window, "alertTitle");
    const QStringList messages = textsOnScreen(window, "alertMessage");
    return titles == QStringList{l10n::partner::latePaymentTitle()} && messages.size() == 1 &&
           messages.front().contains(saleId) &&
           messages.front().contains(QStringLiteral("₺") + formatLiraAmount(total) + QStringLiteral(" tutarındaki"));
  }
  // The wait ended and the app's late return came: the notice is read off
  // the window (and pictured at the window's width). Answers the sale.
  QString lateNoticeAfterTheWaitEnded(testing::QmlSnippetWindow& screen, double total) {
    EXPECT_TRUE(screen.root()) << screen.error().toStdString();
    if (!screen.root()) return {};
    const QString saleId = endTheWaitOfAnAppHeldAtItsLaunch(screen, total);
    EXPECT_TRUE(waitUntil([&] { return lateNoticeShown(screen.window(), saleId, total); }, 10s))
        << textsOnScreen(screen.window(), "alertMessage").join('|').toStdString();
    EXPECT_TRUE(screen.frame());
    saveShot(screen.window(), QStringLiteral("partner_late_payment_%1").arg(screen.window().width()));
    return saleId;
  }

  std::shared_ptr<RecordingPartner> partner = std::make_shared<RecordingPartner>();
  std::shared_ptr<sim::SimPartnerService> partnerService;
};

// The links the till opens (the partner's refund link among them), kept
// instead of handed to the system.
class OpenedLinks {
 public:
  OpenedLinks() {
    UrlLauncherHelper::instance().setPlatformOpener([this](const QUrl& url) {
      opened.append(url.toString());
      return true;
    });
  }
  ~OpenedLinks() {
    UrlLauncherHelper::instance().setPlatformOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
  }
  QStringList opened;
};

TEST_F(PartnerWaitWayOut, TheCashierEndsTheWaitWithTheAlertsButtonAndPaysTheBasketAgain) {
  const double total = fillBasket();
  const QString earlier = earlierSale(total);
  {
    // Three minutes on: the cashier reads since when it waits and from when
    // the wait may be ended; no way out yet.
    launchedMinutesAgo(earlier, 3, total);
    auto shown = cashierScreen(QSize(1280, 800));
    testing::QmlSnippetWindow& screen = *shown;
    ASSERT_TRUE(screen.root()) << screen.error().toStdString();
    const auto refused = pay(payment(PaymentType::creditCard, total));
    ASSERT_TRUE(std::holds_alternative<bool>(refused));
    EXPECT_FALSE(std::get<bool>(refused));
    ASSERT_TRUE(waitUntil([&] { return textsOnScreen(screen.window(), "alertMessage").size() == 1; }, 10s));
    EXPECT_TRUE(textsOnScreen(screen.window(), "alertMessage").front().startsWith(paymentflowtexts::earlierPaymentStillOpen() +
                                                                                  QStringLiteral("\nÖdemenin başladığı saat: ")));
    EXPECT_FALSE(buttonOnScreen(screen.window(), paymentflowtexts::endEarlierPaymentConfirm()));
    ASSERT_TRUE(screen.frame());
    saveShot(screen.window(), QStringLiteral("partner_way_out_not_yet_1280"));
    QQuickItem* close = buttonOnScreen(screen.window(), QStringLiteral("Kapat"));
    ASSERT_TRUE(close);
    screen.click(close);
    EXPECT_TRUE(waitUntil([&] { return !AppNavigator::alerts().hasOpenAlert(); }, 5s));
    EXPECT_TRUE(screen.warnings().isEmpty()) << screen.warnings().join('\n').toStdString();
  }
  launchedMinutesAgo(earlier, 11, total);
  for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
    SCOPED_TRACE(size.width());
    auto shown = cashierScreen(size);
    testing::QmlSnippetWindow& screen = *shown;
    ASSERT_TRUE(screen.root()) << screen.error().toStdString();
    ASSERT_TRUE(screen.exposed());

    // Pay on the stuck basket: the way out is offered, naming the basket's
    // payment by its start and amount.
    bool cancelled = false;
    payWithoutWaiting(total, &cancelled);
    QQuickItem* keepWaiting = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (keepWaiting = buttonOnScreen(screen.window(), paymentflowtexts::endEarlierPaymentCancel())); }, 10s));
    EXPECT_EQ(textsOnScreen(screen.window(), "alertTitle"), QStringList{paymentflowtexts::endEarlierPaymentTitle()});
    ASSERT_EQ(textsOnScreen(screen.window(), "alertMessage").size(), 1);
    EXPECT_TRUE(textsOnScreen(screen.window(), "alertMessage").front().startsWith(QStringLiteral("Bu sepetin saat ")));
    ASSERT_TRUE(screen.frame());
    saveShot(screen.window(), QStringLiteral("partner_way_out_offer_%1").arg(size.width()));
    screen.click(keepWaiting);
    ASSERT_TRUE(waitUntil([&] { return cancelled; }, 10s));
    EXPECT_EQ(ledger->committed(earlier), nullptr) << "keeping the wait changed the sale";
    EXPECT_EQ(partner->launched.size(), 1u);
    EXPECT_TRUE(screen.warnings().isEmpty()) << screen.warnings().join('\n').toStdString();
  }

  auto shown = cashierScreen(QSize(400, 800));
    testing::QmlSnippetWindow& screen = *shown;
  ASSERT_TRUE(screen.root()) << screen.error().toStdString();
  const auto asksBefore = server.requestsTo(sim::kPartnerStatusPath).size();
  bool ended = false;
  payWithoutWaiting(total, &ended);
  QQuickItem* endWait = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (endWait = buttonOnScreen(screen.window(), paymentflowtexts::endEarlierPaymentConfirm())); }, 10s));
  screen.click(endWait);
  ASSERT_TRUE(waitUntil([&] { return ended; }, 10s));
  ASSERT_TRUE(waitUntil([&] { return ledger->committed(earlier) != nullptr; }, 10s));
  EXPECT_FALSE(ledger->committed(earlier)->isSuccessPayment);
  EXPECT_GT(server.requestsTo(sim::kPartnerStatusPath).size(), asksBefore) << "the partner service was not asked again";
  ASSERT_TRUE(waitUntil([&] {
    const QStringList shown = textsOnScreen(screen.window(), "alertMessage");
    return shown.size() == 1 && shown.front().startsWith(QStringLiteral("Önceki ödeme alınmadı. Bu sepetin saat "));
  }, 10s)) << textsOnScreen(screen.window(), "alertMessage").join('|').toStdString();
  ASSERT_TRUE(screen.frame());
  saveShot(screen.window(), QStringLiteral("partner_way_out_ended_400"));
  EXPECT_EQ(partner->launched.size(), 1u) << "a payment went on in the press that ended the wait";
  QQuickItem* close = buttonOnScreen(screen.window(), QStringLiteral("Kapat"));
  ASSERT_TRUE(close);
  screen.click(close);

  // The same basket is paid now.
  const auto again = pay(payment(PaymentType::creditCard, total));
  ASSERT_TRUE(std::holds_alternative<bool>(again));
  EXPECT_TRUE(std::get<bool>(again));
  ASSERT_EQ(partner->launched.size(), 2u);
  EXPECT_NE(partner->launched.back(), earlier);
  EXPECT_TRUE(screen.warnings().isEmpty()) << screen.warnings().join('\n').toStdString();
}

// The app answers paid just after the cashier ended its wait: the cashier
// reads at once which sale and what amount was taken after all, and presses
// "İade Et": the partner's refund link of that sale opens, the app refunds
// it, and the cashier reads that it was refunded. The customer was charged
// once and refunded once; no other sale was charged.
TEST_F(PartnerWaitWayOut, APaymentTakenAfterTheWaitEndedIsShownAndRefundedFromTheNotice) {
  OpenedLinks links;
  const double total = fillBasket();
  auto shown = cashierScreen(QSize(1280, 800));
  testing::QmlSnippetWindow& screen = *shown;
  const QString saleId = lateNoticeAfterTheWaitEnded(screen, total);
  ASSERT_FALSE(HasFailure());
  QQuickItem* refund = buttonOnScreen(screen.window(), l10n::partner::latePaymentRefund());
  ASSERT_TRUE(refund);
  EXPECT_TRUE(buttonOnScreen(screen.window(), l10n::partner::latePaymentBook())) << "the unpaid basket is not offered";
  screen.click(refund);
  ASSERT_TRUE(waitUntil([&] { return links.opened.size() == 1; }, 10s));
  EXPECT_EQ(links.opened.front(), build_info::partnerAppBaseUrl() + saleId);

  // The app refunds it and returns.
  partnerService->launch(saleId);
  appReturns(saleId, true);
  ASSERT_TRUE(waitUntil([&] {
    return textsOnScreen(screen.window(), "toastMessage").join('|').contains(l10n::partner::lateRefundDone(formatLiraAmount(total)));
  }, 10s)) << textsOnScreen(screen.window(), "toastMessage").join('|').toStdString();
  const sim::SimPartnerCollection* charged = partnerService->collection(saleId);
  ASSERT_TRUE(charged);
  EXPECT_EQ(charged->charges, 1);
  EXPECT_EQ(charged->refunds, 1);
  EXPECT_EQ(partner->launched.size(), 1u) << "another sale was charged";
  EXPECT_FALSE(ledger->committed(saleId)->isSuccessPayment);
  EXPECT_EQ(ledger->bookedCount(), 1);
  EXPECT_TRUE(Locator::instance().get<PartnerPaymentCallbacks>()->latePayments().empty());
  EXPECT_TRUE(screen.warnings().isEmpty()) << screen.warnings().join('\n').toStdString();
}

// The same late payment, the basket still unpaid on the screen: the cashier
// presses "Sepetin Ödemesi Say" and the basket is booked paid by it, once,
// without the app being opened again; the next press of pay on it charges
// nothing.
TEST_F(PartnerWaitWayOut, APaymentTakenAfterTheWaitEndedIsBookedAsItsBasketsPayment) {
  const double total = fillBasket();
  const QString basketId = *basketCubit()->state().basketId;
  auto shown = cashierScreen(QSize(400, 800));
  testing::QmlSnippetWindow& screen = *shown;
  const QString saleId = lateNoticeAfterTheWaitEnded(screen, total);
  ASSERT_FALSE(HasFailure());
  QQuickItem* bookOnBasket = buttonOnScreen(screen.window(), l10n::partner::latePaymentBook());
  ASSERT_TRUE(bookOnBasket);
  screen.click(bookOnBasket);
  ASSERT_TRUE(waitUntil([&] { return ledger->bookedCount() == 2; }, 10s));
  ASSERT_TRUE(waitUntil([&] { return Locator::instance().get<PartnerPaymentCallbacks>()->latePayments().empty(); }, 10s));
  int paid = 0;
  for (const auto& commit : ledger->commits()) {
    EXPECT_EQ(commit.attempts, 1) << commit.saleId.toStdString();
    if (commit.isSuccessPayment) {
      ++paid;
      EXPECT_TRUE(commit.resolvedManually);
    }
  }
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(book->find(basketId)->status, sim::SimBasketStatus::completed);
  EXPECT_EQ(partnerService->collection(saleId)->charges, 1);
  EXPECT_EQ(partnerService->collection(saleId)->refunds, 0);
  EXPECT_EQ(partner->launched.size(), 1u) << "the app was opened again";
  ASSERT_TRUE(waitUntil([&] {
    return textsOnScreen(screen.window(), "toastMessage").join('|').contains(l10n::partner::lateBooked(formatLiraAmount(total)));
  }, 10s)) << textsOnScreen(screen.window(), "toastMessage").join('|').toStdString();
  EXPECT_TRUE(screen.warnings().isEmpty()) << screen.warnings().join('\n').toStdString();
}

}  // namespace
}  // namespace oklavo
