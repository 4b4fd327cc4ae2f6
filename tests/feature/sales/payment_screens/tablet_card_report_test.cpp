// "Bildir" on the tablet card page, used the way a cashier does: the card
// tile clicked, the start fails, "Bildir" under the message clicked, "Gönder"
// clicked in the sheet; what reaches the report repository.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/config/locator.h"
#include "core/error_report/error_report_recorder.h"
#include "core/error_report/error_report_service.h"
#include "feature/sales/view/payment/tablet_card_payment_page_model.h"
#include "tests/feature/sales/payment_screens/payment_screen_fakes.h"
#include "tests/support/fake_error_reports.h"
#include "tests/support/qml_window.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::firstNamedItem;
using testing::waitUntil;

// The scene runs against fakes registered in the process-wide locator, so the fixture clears it on
// both sides of each test.
class TabletCardReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registrations from an earlier test in the same process would otherwise still be there.
    // Clearing is a task and has to finish before the new ones are made.
    awaitTask(Locator::instance().clear());
    world.basket->total = 120;
    world.basket->saleId = QStringLiteral("sale-9");
    world.basket->items = {
        {.lineId = "l1", .productId = "p1", .productName = "Çay", .unitPrice = 20, .quantity = 6, .lineTotal = 120}};
    // The card start has to fail, because the report button appears under the failure message.
    world.payments->answer = testing::FakePayments::Answer::fails;
    Locator& l = Locator::instance();
    // The QML scene below is handed no services, so the ports must be in the locator before a
    // window is opened.
    world.registerPorts(l);
    // The factory runs on first request and captures the fixture, so it must not outlive it;
    // TearDown removes it in time.
    l.registerLazySingleton<ErrorReportService>([this] {
      ErrorReportService::Providers providers;
      providers.anonymous = [] { return false; };
      providers.salesPointId = [] { return std::optional<QString>(); };
      return std::make_shared<ErrorReportService>(reports, providers);
    });
  }
  // Runs before the members are destroyed, while reports and world are still valid for anything
  // the locator holds.
  void TearDown() override { awaitTask(Locator::instance().clear()); }

  std::shared_ptr<testing::FakeErrorReports> reports = std::make_shared<testing::FakeErrorReports>();
  testing::PaymentWorld world;
};

TEST_F(TabletCardReport, BildirUnderAFailedCardStartReportsTheShownMessageWithTheFlowsContext) {
  // The expected text comes from the same mapping the page uses, so the test checks that the
  // message is shown and reported unchanged, not its wording.
  const QString shown = TabletCardPaymentPageModel::messageFor(std::runtime_error("Error.CannotPaymentIfNotActiveBasket"));
  struct Case {
    const char* name;
    // What the payment flow records before it fails, if anything.
    std::function<void()> flowRecords;
    // An empty value means the report must carry no correlation id at all, not even one from an
    // older record.
    std::optional<QString> correlationId;
    // Expected in both cases. With nothing recorded during the attempt, the code has to come from
    // the failure itself.
    std::optional<QString> errorCode;
  };
  const Case cases[] = {
      {"the flow recorded the failed call",
       [] {
         ErrorReportRecorder::instance().record(QStringLiteral("StartSale reddedildi"),
                                                QStringLiteral("Error.CannotPaymentIfNotActiveBasket"),
                                                QStringLiteral("Basket is not active"), QStringLiteral("corr-77"),
                                                Json::object());
       },
       QStringLiteral("corr-77"), QStringLiteral("Error.CannotPaymentIfNotActiveBasket")},
      {"nothing recorded during the attempt", {}, std::nullopt, QStringLiteral("Error.CannotPaymentIfNotActiveBasket")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share the fakes. A report left from the first would end the wait for the second
    // at once, and its request would spoil the count of one.
    reports->sent.clear();
    world.payments->requests.clear();
    // An older context, from before the attempt, is never restated.
    ErrorReportRecorder::instance().record(QStringLiteral("eski hata"), std::nullopt, std::nullopt,
                                           QStringLiteral("corr-old"), Json::object());
    // Lets 5 ms pass, so the old record is clearly earlier than the attempt that follows.
    QTest::qWait(5);
    // For the second case this is an empty function, which also removes the hook of the first.
    world.payments->beforeFailing = c.flowRecords;
    testing::QmlSnippetWindow view(R"qml(
import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales
KeyboardHost {
    TabletPaymentRouteView { anchors.fill: parent }
}
)qml",
                                   QSize(1280, 800), QStringLiteral("qrc:/oklavo/tablet_card_report.qml"),
                                   testing::QmlSnippetWindow::withFeatureTypes);
    ASSERT_NE(view.root(), nullptr) << view.error().toStdString();
    ASSERT_TRUE(view.exposed());
    QQuickItem* screen = view.window().contentItem();
    QQuickItem* card = nullptr;
    // The item does not exist until the scene has loaded, so the lookup is repeated. The null
    // check comes first, which keeps isVisible() from being called on nothing.
    ASSERT_TRUE(waitUntil([&] { return (card = firstNamedItem(screen, "methodCard_0")) && card->isVisible(); }, 5s));
    ASSERT_TRUE(view.frame());
    view.click(card);

    QQuickItem* bildir = nullptr;
    // The button belongs to the failed state, so waiting until it is drawn also waits for the
    // start to fail.
    ASSERT_TRUE(waitUntil([&] {
      bildir = firstNamedItem(screen, "errorReportButton");
      return bildir && testing::isDrawn(bildir);
    }, 5s));
    EXPECT_EQ(world.payments->requests.size(), 1u);
    // A list of one: the message must be drawn exactly once.
    EXPECT_EQ(testing::drawnTexts(screen, QStringLiteral("cardPaymentError")), QStringList{shown});
    ASSERT_TRUE(view.frame());
    // c is a reference into the array, so comparing addresses tells which case runs. One
    // screenshot, from the first case, is enough.
    if (&c == &cases[0]) {
      const QImage shot = view.window().grabWindow();
      EXPECT_TRUE(shot.save(testing::screenshotDir() + QStringLiteral("/tablet_card_failed_with_report.png")));
    }
    view.click(bildir);
    QQuickItem* submit = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (submit = firstNamedItem(screen, "errorReportSubmit")) && testing::isDrawn(submit); }, 5s));
    ASSERT_TRUE(view.frame());
    view.click(submit);
    // Sending goes on after the click, so the test waits for the report to reach the repository.
    ASSERT_TRUE(waitUntil([&] { return !reports->sent.empty(); }, 5s));
    const ErrorReportRequest& sent = reports->sent.front();
    EXPECT_EQ(sent.displayedMessage, shown);
    // In the second case this must be empty; "corr-old" here would mean the older record had been
    // taken for this attempt's.
    EXPECT_EQ(sent.correlationId, c.correlationId);
    EXPECT_EQ(sent.errorCode, c.errorCode);
    // Warnings raised by the scene, such as a broken binding, fail the test even when the report
    // is right.
    EXPECT_TRUE(view.warnings().isEmpty()) << view.warnings().join(QLatin1Char('\n')).toStdString();
  }
}

}  // namespace
}  // namespace oklavo
