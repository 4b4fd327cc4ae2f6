// An error report about a failed till sign-in, from the running application
// against the simulated back-end: the failure's context (the call's
// correlation id, the screen, the action) is recorded where the error is
// handled and reaches the back-end in the report.

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickWindow>
#include <functional>
#include <nlohmann/json.hpp>

#include "core/config/locator.h"
#include "core/error_report/error_report_recorder.h"
#include "core/error_report/error_report_service.h"
#include "core/router/app_router.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "testing/backend/diagnostics_endpoints.h"
#include "tests/support/real_input.h"
#include "tests/support/running_app.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

constexpr const char* kTillLogin = "/App/SalesPoint/LoginWithSalesPointPinCode";

class ErrorReportEndToEnd : public testing::RunningAppSuite {
 protected:
  // Signs in with `password` and waits for the refusal; its toast message.
  static QString failSignIn(QObject* till, const QString& password) {
    till->setProperty("salesPointNumber", backend_->server.data().salesPoint.number);
    till->setProperty("password", password);
    QMetaObject::invokeMethod(till, "submit");
    EXPECT_TRUE(waitUntil([&] { return till->property("stateName").toString() == QLatin1String("error"); }, 10s));
    EXPECT_TRUE(AppNavigator::toasts().hasToast());
    return AppNavigator::toasts().hasToast() ? AppNavigator::toasts().current()->message : QString();
  }
  // The latest call to `path`, copied (the log moves on).
  static std::optional<sim::SimRequest> lastCallTo(const char* path) {
    const auto& log = backend_->server.requests();
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (it->path == QLatin1String(path)) return *it;
    }
    return std::nullopt;
  }
  static std::optional<QString> submit(const QString& message, const QString& note) {
    const std::optional<ErrorReportContext> context = ErrorReportRecorder::instance().contextForMessage(message, false);
    EXPECT_TRUE(context) << message.toStdString();
    if (!context) return std::nullopt;
    auto service = Locator::instance().get<ErrorReportService>();
    EXPECT_TRUE(service->canReport());
    return awaitTask(service->submit(*context, note), 20s);
  }
};

TEST_F(ErrorReportEndToEnd, AFailedTillSignInIsReportedWithItsCallScreenAndAction) {
  QObject* till = nullptr;
  ASSERT_NO_FATAL_FAILURE(testing::startOnTillSignIn(*backend_, till));
  const auto& inbox = backend_->diagnostics;
  const std::size_t before = inbox->errorReports.size();

  // The back-end fails the sign-in with a server error: the till shows it,
  // and a report about it names that call.
  backend_->server.script(QString::fromLatin1(kTillLogin),
                          sim::ScriptedReply::respond(sim::SimResponse::json(
                              500, Json{{"meta", {{"statusCode", 500}, {"errorCode", "Error.InternalServerError"},
                                                  {"messages", {{{"type", 3}, {"message", "Beklenmeyen hata"}}}}}},
                                        {"result", nullptr}})));
  const QString shown = failSignIn(till, QStringLiteral("2468"));
  ASSERT_FALSE(shown.isEmpty());
  const std::optional<sim::SimRequest> call = lastCallTo(kTillLogin);
  ASSERT_TRUE(call);
  ASSERT_FALSE(call->correlationId.isEmpty());

  const std::optional<QString> id = submit(shown, QStringLiteral("Sabah ilk açılışta oldu"));
  ASSERT_EQ(inbox->errorReports.size(), before + 1);
  const sim::SimDiagnosticsInbox::ErrorReport& report = inbox->errorReports.back();
  EXPECT_EQ(id, report.id);
  const Json& body = report.body;
  EXPECT_EQ(body["displayedMessage"], shown.toStdString());
  EXPECT_EQ(body["correlationId"], call->correlationId.toStdString());
  EXPECT_EQ(body["screen"], "PointOfSaleLoginRoute");
  EXPECT_EQ(body["action"], "posLogin");
  EXPECT_EQ(body["errorCode"], "Error.InternalServerError");
  EXPECT_EQ(body["serverMessage"], "Beklenmeyen hata");
  EXPECT_EQ(body["userNote"], "Sabah ilk açılışta oldu");
  // Not signed in: the report is sent for the sales point being signed in to.
  EXPECT_EQ(body["salesPointId"], backend_->server.data().salesPoint.number.toStdString());
  EXPECT_EQ(body["clientState"]["statusCode"], "500");
  EXPECT_EQ(body["clientState"]["clientType"], "ExternalDevice");
  EXPECT_EQ(body["clientState"]["salesPointId"], backend_->server.data().salesPoint.number.toStdString());
  AppNavigator::toasts().hideCurrentSnackBar();

  // A wrong password: the refusal is reported too, and the typed password is
  // nowhere in what was sent.
  const QString refused = failSignIn(till, QStringLiteral("1357"));
  ASSERT_FALSE(refused.isEmpty());
  submit(refused, QString());
  ASSERT_EQ(inbox->errorReports.size(), before + 2);
  const Json& second = inbox->errorReports.back().body;
  EXPECT_EQ(second["displayedMessage"], refused.toStdString());
  EXPECT_EQ(second["action"], "posLogin");
  EXPECT_FALSE(QString::fromStdString(second.dump()).contains(QStringLiteral("1357")));
  AppNavigator::toasts().hideCurrentSnackBar();
}

// "Bildir" on the toast of a failed sign-in, by hand: the sheet shows what
// will be sent, sends the report and shows its reference.
TEST_F(ErrorReportEndToEnd, BildirOnAFailedSignInSendsTheReportFromTheSheet) {
  QObject* till = nullptr;
  ASSERT_NO_FATAL_FAILURE(testing::startOnTillSignIn(*backend_, till));
  const auto& inbox = backend_->diagnostics;
  for (const QSize size : {QSize(400, 800), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    ASSERT_NO_FATAL_FAILURE(testing::resizeWindow(size.width(), size.height()));
    // The page's layout (and its view model) follows the window's width.
    ASSERT_TRUE(waitUntil([&] { return (till = findVisible("tillSignInViewModel")) != nullptr; }, 5s));
    testing::settle();
    const std::size_t before = inbox->errorReports.size();
    const QString shown = failSignIn(till, QStringLiteral("1357"));
    ASSERT_FALSE(shown.isEmpty());

    QObject* bildir = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (bildir = findVisible("toastAction")) != nullptr; }, 5s));
    EXPECT_EQ(bildir->property("text").toString(), QStringLiteral("Bildir"));
    testing::settle();
    ASSERT_TRUE(clickItem(bildir));

    QObject* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = findVisible("errorReportSheetBox")) != nullptr; }, 5s));
    auto* sheet = qobject_cast<QQuickItem*>(box);
    // Wide: a box in the middle; narrow: along the bottom edge, full width.
    if (size.width() >= 600) {
      EXPECT_LE(sheet->width(), 560);
    } else {
      EXPECT_EQ(sheet->width(), size.width());
      EXPECT_EQ(sheet->mapToScene(QPointF(0, sheet->height())).y(), size.height());
    }
    QObject* summary = findVisible("errorReportSummary");
    ASSERT_TRUE(summary);
    QStringList lines;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
      const QString text = item->property("text").toString();
      if (!text.isEmpty()) lines << text;
      for (QQuickItem* child : item->childItems()) collect(child);
    };
    collect(qobject_cast<QQuickItem*>(summary));
    EXPECT_TRUE(lines.contains(QStringLiteral("Mesaj: ") + shown)) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Ekran: PointOfSaleLoginRoute")));
    EXPECT_TRUE(lines.contains(QStringLiteral("İşlem: posLogin")));

    ASSERT_TRUE(findVisible("errorReportNote"));
    // The sheet says what is taken out of the note before it is sent.
    QObject* notice = findVisible("errorReportScrubNotice");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->property("text").toString(),
              QStringLiteral("Kart numarası, şifre, PIN, onay kodu, kimlik ve vergi numarası gönderilmeden silinir."));
    // On the wide sheet the cashier types a card number and a PIN into the
    // note: they are taken out before it is sent.
    const bool typesANote = size.width() >= 600;
    if (typesANote) {
      auto* note = qobject_cast<QQuickItem*>(findVisible("errorReportNote"));
      ASSERT_TRUE(clickItem(note));
      ASSERT_TRUE(waitUntil([&] { return note->hasActiveFocus(); }, 2s));
      testing::typeText(appWindow(), QStringLiteral("kart 4543 5900 0000 0007 pin 4321 olmadi"));
      ASSERT_EQ(note->property("text").toString(), QStringLiteral("kart 4543 5900 0000 0007 pin 4321 olmadi"));
    }
    testing::saveShot(appWindow(), QStringLiteral("error_report_sheet_%1").arg(size.width()));

    ASSERT_TRUE(clickItem(findVisible("errorReportSubmit")));
    ASSERT_TRUE(waitUntil([] { return findVisible("errorReportSuccess") != nullptr; }, 10s));
    ASSERT_EQ(inbox->errorReports.size(), before + 1);
    const sim::SimDiagnosticsInbox::ErrorReport& report = inbox->errorReports.back();
    if (typesANote) {
      EXPECT_EQ(report.body["userNote"], "kart ***0007 pin *** olmadi");
    } else {
      EXPECT_FALSE(report.body.contains("userNote"));
    }
    EXPECT_EQ(report.body["displayedMessage"], shown.toStdString());
    EXPECT_EQ(report.body["screen"], "PointOfSaleLoginRoute");
    EXPECT_EQ(report.body["action"], "posLogin");
    QObject* reference = findVisible("errorReportReference");
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->property("text").toString(), QStringLiteral("Referans: ") + report.id);
    testing::saveShot(appWindow(), QStringLiteral("error_report_sent_%1").arg(size.width()));

    ASSERT_TRUE(clickItem(findVisible("errorReportClose")));
    ASSERT_TRUE(waitUntil([] { return findVisible("errorReportSheetBox") == nullptr; }, 5s));
  }
}

// Nobody is signed in when the cashier reports a refused sign-in: the sheet's
// support contact is refused too (401) and must not be taken for an expired
// session. The form stays as typed (the password way, the number), the route
// and the registry stay, and no logout is sent.
TEST_F(ErrorReportEndToEnd, BildirBeforeAnySignInLeavesTheTypedFormAsItWas) {
  QObject* till = nullptr;
  ASSERT_NO_FATAL_FAILURE(testing::startOnTillPasswordForm(*backend_, till));
  const QPointer<QObject> model = till;
  auto* number = qobject_cast<QQuickItem*>(findVisible("salesPointNumberField"));
  auto* password = qobject_cast<QQuickItem*>(findVisible("tillPasswordField"));
  ASSERT_TRUE(number && password);
  const QString typed = backend_->server.data().salesPoint.number;
  ASSERT_TRUE(clickItem(number));
  ASSERT_TRUE(waitUntil([&] { return number->hasActiveFocus(); }, 2s));
  testing::typeText(appWindow(), typed);
  ASSERT_TRUE(clickItem(password));
  ASSERT_TRUE(waitUntil([&] { return password->hasActiveFocus(); }, 2s));
  testing::typeText(appWindow(), QStringLiteral("1357"));
  ASSERT_TRUE(clickItem(findVisible("tillSignInButton")));
  QObject* bildir = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (bildir = findVisible("toastAction")) != nullptr; }, 10s)) << "the refusal's toast";
  testing::settle();

  auto router = AppNavigator::router();
  const QStringList stack = router->stackNames();
  const int generation = Locator::resetGeneration();
  auto service = Locator::instance().get<ErrorReportService>();
  backend_->server.clearRequests();
  ASSERT_TRUE(clickItem(bildir));
  ASSERT_TRUE(waitUntil([] { return findVisible("errorReportSheetBox") != nullptr; }, 5s));
  // The sheet's contact request, refused, and all that follows from it.
  awaitTask(service->loadContact(), 10s);
  EXPECT_FALSE(backend_->server.requestsTo(QStringLiteral("/error-reports/contact")).empty());
  testing::settle();
  ASSERT_TRUE(clickItem(findVisible("errorReportCancel")));
  ASSERT_TRUE(waitUntil([] { return findVisible("errorReportSheetBox") == nullptr; }, 5s));

  EXPECT_TRUE(backend_->server.requestsTo(QStringLiteral("/App/User/LogoutApp")).empty());
  EXPECT_EQ(Locator::resetGeneration(), generation);
  EXPECT_EQ(router->stackNames(), stack);
  ASSERT_TRUE(model) << "the sign-in page was built anew";
  EXPECT_EQ(model->property("method").toInt(), 1) << "the QR way came back";
  QObject* field = findVisible("salesPointNumberField");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->property("text").toString(), typed);
  testing::saveShot(appWindow(), QStringLiteral("error_report_before_sign_in_closed"));
}

}  // namespace
}  // namespace oklavo
