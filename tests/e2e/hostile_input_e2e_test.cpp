// Hostile input the cashier meets on screen: the back-end refusing calls for
// a while, a password typed as fast as a scanner types, and a user name that
// tries to reverse itself. The application starts offscreen against the
// simulated back-end; what it shows is read from its items.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDirIterator>
#include <QPointer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include "core/cache/token_cache.h"
#include "core/utils/app_directories.h"
#include "core/utils/project_logger.h"
#include "core/utils/rate_limit_message.h"
#include "feature/sales/util/weight_dialog_policy.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "tests/support/qt_print.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"
#include "tests/support/shown_texts.h"
#include "tests/support/texts.h"
#include "tests/support/wedge_scan.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

// What the toast on screen says, read from its item; empty without one.
QString shownToast() {
  auto* message = qobject_cast<QQuickItem*>(findVisible("toastMessage"));
  return message ? message->property("text").toString() : QString();
}

// Every log line the till writes from now on: the console echo (which
// carries every line of every level) into a file of the test's own.
class LogCapture {
 public:
  LogCapture() {
    std::fflush(stderr);
    path_ = QDir::temp().filePath(QStringLiteral("oklavo-hostile-log-%1.txt").arg(::getpid()));
    const int fd = ::open(QFile::encodeName(path_).constData(), O_CREAT | O_TRUNC | O_WRONLY | O_APPEND, 0600);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    echoBefore_ = ProjectLogger::consoleEcho();
    ProjectLogger::setConsoleEcho(true);
  }
  ~LogCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ProjectLogger::setConsoleEcho(echoBefore_);
    QFile::remove(path_);
  }
  QByteArray text() const {
    std::fflush(stderr);
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

 private:
  QString path_;
  int saved_ = -1;
  bool echoBefore_ = false;
};

// The files below `folder` that hold `secret`.
QStringList filesHolding(const QString& folder, const QByteArray& secret) {
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.size() < 64 * 1024 * 1024 && file.open(QIODevice::ReadOnly) && file.readAll().contains(secret)) {
      found << file.fileName();
    }
  }
  return found;
}

class HostileInputOnScreen : public testing::RunningAppSuite {
 protected:
  void TearDown() override { AppNavigator::toasts().hideCurrentSnackBar(); }

  static sim::SimResponse tooManyRequests() {
    return sim::SimResponse::json(429, Json::object()).withHeader("Retry-After", "30");
  }
};

// The till password typed on the till sign-in as fast as a keyboard-wedge
// scanner types a code, Enter included: the field takes it, and no log line
// (of any level) nor any file of the till holds it.
TEST_F(HostileInputOnScreen, APasswordTypedFastOnTheSignInLeavesNoTraceInAnyLog) {
  QObject* till = nullptr;
  ASSERT_NO_FATAL_FAILURE(testing::startOnTillPasswordForm(*backend_, till));
  QQuickWindow* window = appWindow();
  till->setProperty("salesPointNumber", QStringLiteral("4827153"));
  auto* password = qobject_cast<QQuickItem*>(findVisible("tillPasswordField"));
  ASSERT_TRUE(password);
  ASSERT_TRUE(clickItem(password));
  ASSERT_TRUE(waitUntil([&] { return password->hasActiveFocus(); }, 5s));

  LogCapture log;
  testing::typeScannedCode(window, QStringLiteral("2468"));
  EXPECT_EQ(till->property("password").toString(), QStringLiteral("2468"));
  // The sign-in goes on with it (by Enter, else the button) and runs its course.
  if (!waitUntil([] { return topRoute() == QLatin1String("LoginRoute"); }, 3s)) {
    ASSERT_TRUE(clickItem(findVisible("tillSignInButton")));
  }
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("LoginRoute"); }, 10s)) << topRoute().toStdString();
  testing::settle();
  const QByteArray lines = log.text();
  EXPECT_FALSE(lines.isEmpty()) << "the log was not captured";
  EXPECT_FALSE(lines.contains("2468")) << lines.toStdString();
  EXPECT_FALSE(lines.contains("BarcodeInputDispatcher")) << lines.toStdString();
  EXPECT_EQ(filesHolding(AppDirectories::applicationSupport(), "2468"), QStringList());
  EXPECT_EQ(filesHolding(AppDirectories::temporary(), "2468"), QStringList());
}

// A 429 at the till sign-in and at a basket add: the rate-limit notice is
// what stays on screen, not the caller's generic error over it.
TEST_F(HostileInputOnScreen, TheRateLimitNoticeStaysOnScreenAtTheSignInAndAtABasketAdd) {
  const QString notice = RateLimitMessage::combined(testing::l10n(), 30);
  QObject* till = nullptr;
  ASSERT_NO_FATAL_FAILURE(testing::startOnTillPasswordForm(*backend_, till));
  backend_->server.script(QStringLiteral("/App/SalesPoint/LoginWithSalesPointPinCode"),
                          sim::ScriptedReply::respond(tooManyRequests()));
  till->setProperty("salesPointNumber", QStringLiteral("4827153"));
  till->setProperty("password", QStringLiteral("2468"));
  ASSERT_TRUE(clickItem(findVisible("tillSignInButton")));
  ASSERT_TRUE(waitUntil([&] { return till->property("stateName").toString() == QLatin1String("error"); }, 10s));
  testing::settle();
  EXPECT_EQ(shownToast(), notice);
  EXPECT_EQ(AppNavigator::toasts().kindName(), QStringLiteral("warning"));
  EXPECT_EQ(topRoute(), QStringLiteral("PointOfSaleLoginRoute"));
  ASSERT_TRUE(testing::waitForFrame(appWindow()));
  testing::saveShot(appWindow(), QStringLiteral("e2e_till_sign_in_rate_limited"));

  // A basket add over REST (the basket hub is down).
  QString failure;
  SalesScreenViewModel* screen = testing::startOnSalesScreen(*backend_, failure);
  ASSERT_TRUE(screen) << failure.toStdString();
  backend_->server.script(QStringLiteral("/App/Basket/AddBasketItem"), sim::ScriptedReply::respond(tooManyRequests()));
  // A product sold by the piece, so that its tap adds at once.
  QString id;
  const QVariantList tabs = screen->categories();
  for (int tab = 0; tab < tabs.size() && id.isEmpty(); ++tab) {
    if (tabs.at(tab).toMap().value(QStringLiteral("id")).toString().isEmpty()) continue;
    screen->selectCategory(tab);
    ASSERT_TRUE(waitUntil([&] {
      return screen->contentKind() == QStringLiteral("products_loaded") && screen->selectedCategoryIndex() == tab;
    }, 10s));
    const Product* first = screen->products()->productAt(0);
    if (first && !WeightDialogPolicy::shouldOpen(first->unitName)) id = first->id.value_or(QString());
  }
  ASSERT_FALSE(id.isEmpty());
  backend_->hubs->refuseNegotiations(1000);
  backend_->hubs->dropAll();
  ASSERT_TRUE(waitUntil([] { return backend_->hubs->connectionCount(sim::SimHub::basket) == 0; }, 10s));
  AppNavigator::toasts().hideCurrentSnackBar();
  const QString addPath = QStringLiteral("/App/Basket/AddBasketItem");
  const std::size_t addsBefore = backend_->server.requestsTo(addPath).size();
  // A catalogue reload may replace the tile under the tap: tap its new one.
  for (int tap = 0; tap < 3 && backend_->server.requestsTo(addPath).size() == addsBefore; ++tap) {
    QObject* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tile = findVisible(("salesTile_" + id).toUtf8().constData())) != nullptr; }, 10s));
    const QPointer<QObject> tapped(tile);
    ASSERT_TRUE(clickItem(tile));
    waitUntil([&] { return backend_->server.requestsTo(addPath).size() > addsBefore || !tapped; }, 10s);
  }
  ASSERT_GT(backend_->server.requestsTo(addPath).size(), addsBefore);
  ASSERT_TRUE(waitUntil([] { return !shownToast().isEmpty(); }, 10s));
  testing::settle();
  EXPECT_EQ(shownToast(), notice);
  backend_->hubs->refuseNegotiations(0);
}

// A user name with a right-to-left override reads as the back-end sent its
// letters, on the user list and the PIN screen of the chosen user.
TEST_F(HostileInputOnScreen, AUserNameWithARightToLeftOverrideReadsAsSent) {
  const QString override = QString(QChar(0x202E));
  std::vector<sim::SimUser>& users = backend_->server.data().users;
  const QString before = users.front().name;
  users.front().name = override + QStringLiteral("TERSNUL");
  testing::startApp(*backend_, false);
  auto tokens = Locator::instance().get<TokenCache>();
  ASSERT_TRUE(testing::awaitTask(
      tokens->setPosToken(sim::SimSessions::of(backend_->server).issueTillToken(QStringLiteral("4827153")))));
  QObject* user = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (user = findVisible("userSignInViewModel")) != nullptr; }, 15s));
  ASSERT_TRUE(waitUntil([&] { return user->property("users").toList().size() == 3; }, 10s));
  QMetaObject::invokeMethod(user, "selectUser", Q_ARG(QVariant, user->property("users").toList().front()));
  QQuickWindow* window = appWindow();
  ASSERT_TRUE(testing::waitForFrame(window));
  const std::vector<testing::ShownText> shown = testing::shownTexts(window->contentItem());
  bool named = false;
  for (const testing::ShownText& text : shown) {
    EXPECT_FALSE(text.text.contains(override)) << text.text.toStdString();
    named = named || text.text.contains(QStringLiteral("TERSNUL"));
  }
  EXPECT_TRUE(named);
  users.front().name = before;
}

}  // namespace
}  // namespace oklavo
