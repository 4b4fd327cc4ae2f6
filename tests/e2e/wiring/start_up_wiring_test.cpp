// What the running program installs at start-up, checked through the real
// start-up, registry and screens against the simulated back-end: the
// splash's width rule, its forced logout, the user list's refresh, the kit's
// default back action, the address opener's toast, the shipped fonts and
// Qt's own texts in Turkish; and the heap trim after a screen change and
// after a page of products.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QPointer>
#include <QQmlEngine>

#include "kit/widgets/connection_dialog_presenter.h"
#include "kit/widgets/kit_bridge.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "kit/theme/brand_fonts.h"
#include "core/cache/token_cache.h"
#include "core/utils/heap_trim.h"
#include "core/utils/url_launcher_helper.h"
#include "core/http/url_downloader.h"
#include "core/update/patch_update_service.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/sales/util/weight_dialog_policy.h"
#include "feature/sales/view/sales_screen_view_model.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/qt_print.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

const QString kUsersPath = QStringLiteral("/App/SalesPoint/ListSalesPointUsers");
const QString kLogoutPath = QStringLiteral("/App/User/LogoutApp");

class StartUpWiring : public testing::RunningAppSuite {
 protected:
  void SetUp() override { backend_->server.clearRequests(); }

  static sim::BackendServer& server() { return backend_->server; }
  static std::shared_ptr<TokenCache> tokens() { return Locator::instance().get<TokenCache>(); }

  // A start with empty settings; `session` stores what the splash then
  // finds (it decides after its one-second wait).
  static void start(const std::function<void(TokenCache&)>& session = {}) {
    testing::startApp(*backend_, false);
    awaitTask(tokens()->clearAllTokens());
    if (session) session(*tokens());
  }

  static QString tillToken() { return sim::SimSessions::of(server()).issueTillToken(QStringLiteral("4827153")); }

  // The user sign-in as a cashier does it, from a signed-in till.
  static void signInUser() {
    QString failure;
    ASSERT_TRUE(testing::signInFirstUser(failure)) << failure.toStdString();
  }
};

TEST_F(StartUpWiring, SplashDecidesWithTheWidthTheWindowHasAfterItsWait) {
  start([](TokenCache& t) { ASSERT_TRUE(awaitTask(t.setPosToken(tillToken()))); });
  signInUser();

  // The stored session again; the window starts wide and is narrowed to
  // 600 px while the splash waits: the narrow screen's basket counts.
  testing::startApp(*backend_, true);
  QQuickWindow* window = appWindow();
  ASSERT_TRUE(window);
  ASSERT_GT(window->width(), 600);
  ASSERT_EQ(topRoute(), QStringLiteral("SplashRoute"));
  // The till keeps its window full screen; here it is a plain window (as
  // under a window manager that refuses full screen) that is made narrower.
  QObject::disconnect(window, &QWindow::windowStateChanged, nullptr, nullptr);
  window->showNormal();
  window->resize(600, 800);
  ASSERT_TRUE(waitUntil([&] { return window->width() == 600; }, 2s)) << window->width();
  ASSERT_TRUE(waitUntil([] { return topRoute() != QLatin1String("SplashRoute"); }, 10s));
  EXPECT_EQ(topRoute(), QStringLiteral("BasketRoute"));
}

TEST_F(StartUpWiring, SessionWithoutPermissionsIsLoggedOutThroughTheTokenRefresher) {
  const sim::SimUserSession session = sim::SimSessions::of(server()).issueUserSession(
      server().data().users.front().id);
  const QString till = tillToken();
  start([&](TokenCache& t) {
    ASSERT_TRUE(awaitTask(t.setPosToken(till)));
    // A user token but no stored sign-in reply: no permissions.
    ASSERT_TRUE(awaitTask(t.setUserToken(session.token)));
  });
  const int resets = Locator::resetGeneration();
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("LoginRoute"); }, 10s)) << topRoute().toStdString();
  // The back-end hears of the logout, with the session that ends.
  ASSERT_TRUE(waitUntil([&] { return !server().requestsTo(kLogoutPath).empty(); }, 5s));
  EXPECT_EQ(server().requestsTo(kLogoutPath).size(), 1u);
  EXPECT_EQ(server().requestsTo(kLogoutPath).front().header(QStringLiteral("Authorization")),
            QStringLiteral("Bearer ") + session.token);
  EXPECT_FALSE(sim::SimSessions::of(server()).userOfToken(session.token)) << "the session ended on the back-end";
  ASSERT_TRUE(waitUntil([&] { return Locator::resetGeneration() == resets + 1; }, 5s)) << "the registry was reset";
  EXPECT_FALSE(tokens()->isUserAuthenticated());
  EXPECT_EQ(tokens()->posToken(), till) << "the till stays signed in";
}

TEST_F(StartUpWiring, EmptyUserListLoadsAgainOnRefreshWhenTheBackEndAnswers) {
  // The first load fails: the back-end is away.
  server().script(kUsersPath, sim::ScriptedReply::respond(sim::SimResponse::json(503, Json::object())));
  start([](TokenCache& t) { ASSERT_TRUE(awaitTask(t.setPosToken(tillToken()))); });
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("LoginRoute"); }, 10s)) << topRoute().toStdString();
  QObject* model = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (model = findVisible("userSignInViewModel")) != nullptr; }, 5s));
  ASSERT_TRUE(waitUntil([&] { return server().requestsTo(kUsersPath).size() == 1 && !model->property("usersLoading").toBool(); }, 10s));
  EXPECT_TRUE(model->property("users").toList().isEmpty());

  // The back-end is back (slowly, so the loading state shows); the cashier
  // opens the picker and taps "Yenile".
  server().script(kUsersPath, sim::ScriptedReply::delayed(500ms));
  QObject* picker = findVisible("userPicker");
  ASSERT_TRUE(picker);
  ASSERT_TRUE(testing::clickItem(picker));
  QObject* refresh = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (refresh = findVisible("userDropdownRefresh")) != nullptr; }, 5s));
  ASSERT_TRUE(testing::clickItem(refresh));
  ASSERT_TRUE(waitUntil([&] { return model->property("usersLoading").toBool(); }, 2s)) << "no loading state";
  ASSERT_TRUE(waitUntil([&] { return model->property("users").toList().size() == 3; }, 10s));
  EXPECT_FALSE(model->property("usersLoading").toBool());
  EXPECT_EQ(server().requestsTo(kUsersPath).size(), 2u);
}

TEST_F(StartUpWiring, KitButtonsWithoutAnActionGoBackAndAddressesThatCannotOpenSaySo) {
  start([](TokenCache& t) { ASSERT_TRUE(awaitTask(t.setPosToken(tillToken()))); });
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("LoginRoute"); }, 10s)) << topRoute().toStdString();
  auto router = AppNavigator::router();
  ASSERT_TRUE(router);
  const kit::KitBridge kit;
  // On the only screen there is nowhere to go back to.
  kit.routerBack();
  EXPECT_EQ(router->stackNames(), QStringList{QStringLiteral("LoginRoute")});
  ASSERT_TRUE(router->pushNamed(QStringLiteral("TransactionRoute")));
  ASSERT_EQ(router->count(), 2);
  kit.routerBack();
  EXPECT_EQ(router->stackNames(), QStringList{QStringLiteral("LoginRoute")});
  ASSERT_TRUE(router->pushNamed(QStringLiteral("TransactionRoute")));
  kit.closeTopRoute();
  EXPECT_EQ(router->stackNames(), QStringList{QStringLiteral("LoginRoute")});

  QObject screen;
  AppNavigator::toasts().hideCurrentSnackBar();
  EXPECT_FALSE(UrlLauncherHelper::instance().openUrl(QStringLiteral("ftp://destek.example.test/"), &screen,
                                                     QStringLiteral("Bağlantı açılamadı")));
  ASSERT_TRUE(AppNavigator::toasts().hasToast());
  EXPECT_EQ(AppNavigator::toasts().current()->message, QStringLiteral("Bağlantı açılamadı"));
  AppNavigator::toasts().hideCurrentSnackBar();
}

// The pairing scan screen (a master till's; this till runs none) opens and
// its close button leads back; the first screen after sign-in (home) offers
// the sign-out in its account menu.
TEST_F(StartUpWiring, ThePairingScreenLeadsBackAndHomeSignsOut) {
  start([](TokenCache& t) { ASSERT_TRUE(awaitTask(t.setPosToken(tillToken()))); });
  signInUser();
  ASSERT_TRUE(waitUntil([&] { return findVisible("homeSalesButton") != nullptr; }, 5s));
  EXPECT_FALSE(findVisible("routePageBack")) << "nothing below the first screen";

  auto router = AppNavigator::router();
  ASSERT_TRUE(router->pushNamed(QStringLiteral("PairingScanRoute")));
  ASSERT_TRUE(waitUntil([] { return findVisible("pairingScanClose") != nullptr; }, 5s));
  ASSERT_TRUE(testing::clickItem(findVisible("pairingScanClose")));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s)) << topRoute().toStdString();

  // Out again through the account menu: the user signs out, the till stays signed in.
  QObject* anchor = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (anchor = findVisible("accountMenuAnchor")) != nullptr; }, 5s));
  ASSERT_TRUE(testing::clickItem(anchor));
  QObject* signOut = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (signOut = findVisible("accountMenuItem1")) != nullptr; }, 5s));
  ASSERT_TRUE(testing::clickItem(signOut));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("LoginRoute"); }, 10s)) << topRoute().toStdString();
  ASSERT_TRUE(waitUntil([&] { return !server().requestsTo(kLogoutPath).empty(); }, 5s));
  EXPECT_FALSE(tokens()->isUserAuthenticated());
  EXPECT_TRUE(tokens()->isPosAuthenticated());
}

// After sign-in the cashier opens the sales screen from home and a tap on a
// product tile puts it into the basket on the back-end.
TEST_F(StartUpWiring, SignedInCashierSellsFromTheSalesScreen) {
  start([](TokenCache& t) { ASSERT_TRUE(awaitTask(t.setPosToken(tillToken()))); });
  signInUser();
  QObject* entry = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (entry = findVisible("homeSalesButton")) != nullptr; }, 5s));
  ASSERT_TRUE(testing::clickItem(entry));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 5s)) << topRoute().toStdString();

  SalesScreenViewModel* screen = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    screen = qobject_cast<SalesScreenViewModel*>(findVisible("salesScreenViewModel"));
    return screen && screen->catalogueKind() == QStringLiteral("loaded") && screen->products()->count() > 0;
  }, 10s)) << (screen ? screen->catalogueKind().toStdString() + " " + screen->errorMessage().toStdString() : "no screen");
  // A category sold by the piece: a tap adds one (weighed ones ask for the weight).
  const QVariantList tabs = screen->categories();
  int tab = 0;
  while (tab < tabs.size() && tabs.at(tab).toMap().value(QStringLiteral("id")).toString().isEmpty()) ++tab;
  for (; tab < tabs.size(); ++tab) {
    screen->selectCategory(tab);
    ASSERT_TRUE(waitUntil([&] {
      return screen->contentKind() == QStringLiteral("products_loaded") && screen->selectedCategoryIndex() == tab;
    }, 10s));
    const QString unit = screen->products()->data(screen->products()->index(0), SalesProductListModel::SearchUnitLabelRole).toString();
    if (!WeightDialogPolicy::shouldOpen(unit)) break;
  }
  ASSERT_LT(tab, tabs.size());
  const QString id = screen->products()->data(screen->products()->index(0), SalesProductListModel::ProductIdRole).toString();
  QObject* tile = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (tile = findVisible(("salesTile_" + id).toUtf8().constData())) != nullptr; }, 5s));
  ASSERT_TRUE(testing::clickItem(tile));
  auto basket = Locator::instance().get<BasketCubit>();
  ASSERT_TRUE(waitUntil([&] { return basket->state().getProductQuantity(id) == 1.0; }, 10s));
  ASSERT_TRUE(waitUntil([&] { return screen->basketCount() == 1; }, 5s));
}

// The till gives freed memory back after the cashier changes screens and
// after a page of products came, each once things are quiet.
TEST_F(StartUpWiring, FreedMemoryGoesBackAfterAScreenChangeAndAPageOfProducts) {
  start([](TokenCache& t) { ASSERT_TRUE(awaitTask(t.setPosToken(tillToken()))); });
  signInUser();
  QObject* entry = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (entry = findVisible("homeSalesButton")) != nullptr; }, 5s));
  HeapTrim& trim = HeapTrim::shared();
  ASSERT_TRUE(waitUntil([&] { return !trim.pending(); }, 10s));
  // The trim lets the QML engine's collector go first: an object only the
  // engine holds is gone after it.
  QQmlEngine* engine = qmlEngine(entry);
  ASSERT_TRUE(engine);
  QPointer<QObject> dropped = new QObject;
  engine->newQObject(dropped.data());
  const int before = trim.done();
  trim.soon();
  ASSERT_TRUE(waitUntil([&] { return trim.done() > before; }, 10s));
  EXPECT_TRUE(waitUntil([&] { return dropped.isNull(); }, 5s)) << "the engine did not collect before the trim";
  const int atHome = trim.done();
  ASSERT_TRUE(testing::clickItem(entry));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 5s)) << topRoute().toStdString();
  EXPECT_TRUE(waitUntil([&] { return trim.done() > atHome; }, 10s)) << "no trim after the screen change";

  SalesScreenViewModel* screen = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    screen = qobject_cast<SalesScreenViewModel*>(findVisible("salesScreenViewModel"));
    return screen && screen->contentKind() == QStringLiteral("products_loaded") && screen->categories().size() > 1;
  }, 10s));
  ASSERT_TRUE(waitUntil([&] { return !trim.pending(); }, 10s));
  const int settled = trim.done();
  const int other = screen->selectedCategoryIndex() == 0 ? 1 : 0;
  screen->selectCategory(other);
  ASSERT_TRUE(waitUntil([&] {
    return screen->contentKind() == QStringLiteral("products_loaded") && screen->selectedCategoryIndex() == other;
  }, 10s));
  EXPECT_EQ(topRoute(), QStringLiteral("SalesRoute"));
  EXPECT_TRUE(waitUntil([&] { return trim.done() > settled; }, 10s)) << "no trim after the page of products";
}

// The font files of the machine the process has mapped.
QStringList mappedFontFiles() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  QStringList files;
  if (!maps.open(QIODevice::ReadOnly)) return files;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
    if (line.contains('/') && (path.endsWith(QLatin1String(".ttf")) || path.endsWith(QLatin1String(".otf"))) &&
        !files.contains(path)) {
      files << path;
    }
  }
  return files;
}

// The way to home reads no face of the machine but the default family's
// (which a text without a family of its own is drawn with): a sign the
// shipped families lack is not laid out while it is not shown (the PIN pad's
// delete key shows an icon, the window panel's buttons are hidden until it
// is pulled down), since finding a face that has it reads one file after
// another and keeps each one's engine.
TEST_F(StartUpWiring, NoFaceOfTheMachineIsReadForASignOnTheWayHome) {
  const QStringList before = mappedFontFiles();
  start([](TokenCache& t) { ASSERT_TRUE(awaitTask(t.setPosToken(tillToken()))); });
  signInUser();
  ASSERT_TRUE(waitUntil([&] { return findVisible("homeSalesButton") != nullptr; }, 5s));
  const QString defaultFamily = QFontInfo(QGuiApplication::font()).family().remove(QLatin1Char(' '));
  QStringList read;
  for (const QString& file : mappedFontFiles()) {
    if (!before.contains(file) && !file.section(QLatin1Char('/'), -1).contains(defaultFamily, Qt::CaseInsensitive)) {
      read << file;
    }
  }
  EXPECT_TRUE(read.isEmpty()) << read.join(QStringLiteral(", ")).toStdString();
}

// A connection dialog is made the first time it is to show, then kept: until
// then the window holds none of its items.
TEST_F(StartUpWiring, TheNoInternetDialogIsMadeWhenItFirstShowsAndThenKept) {
  start([](TokenCache& t) { ASSERT_TRUE(awaitTask(t.setPosToken(tillToken()))); });
  signInUser();
  ASSERT_TRUE(waitUntil([&] { return findVisible("homeSalesButton") != nullptr; }, 5s));
  // Made or not, shown or not: the window's content holds it (a closed
  // popup's items are in no item tree).
  const auto made = [] {
    for (QQuickItem* child : appWindow()->contentItem()->childItems()) {
      if (QObject* found = child->findChild<QObject*>(QStringLiteral("openWifiSettingsButton"))) return found;
    }
    return static_cast<QObject*>(nullptr);
  };
  EXPECT_EQ(made(), nullptr);
  ConnectionDialogPresenter& presenter = ConnectionDialogPresenter::noInternet();
  ASSERT_TRUE(presenter.show());
  EXPECT_TRUE(waitUntil([] { return findVisible("openWifiSettingsButton") != nullptr; }, 5s)) << "the dialog shows";
  presenter.dismissed();
  EXPECT_TRUE(waitUntil([] { return findVisible("openWifiSettingsButton") == nullptr; }, 5s)) << "and goes";
  EXPECT_NE(made(), nullptr) << "kept once made";
}

TEST_F(StartUpWiring, ThemeFamiliesComeWithTheTill) {
  start();
  const QStringList shipped = BrandFonts::loadedFamilies();
  for (const QString& family : {QStringLiteral("DM Sans"), QStringLiteral("Manrope"), QStringLiteral("Inter")}) {
    EXPECT_TRUE(shipped.contains(family)) << family.toStdString();
    EXPECT_EQ(QFontInfo(QFont(family)).family(), family);
    // The weights the screens use.
    for (const QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
      QFont font(family);
      font.setWeight(weight);
      EXPECT_EQ(QFontInfo(font).weight(), int(weight)) << family.toStdString() << " " << int(weight);
    }
  }
  // The price display's digits come from the shipped seven-segment face.
  EXPECT_TRUE(shipped.contains(QStringLiteral("DSEG7 Classic")));
  EXPECT_EQ(QFontInfo(QFont(QStringLiteral("DigitalNumbers"))).family(), QStringLiteral("DSEG7 Classic"));
  // Turkish letters are drawn by the shipped family itself.
  EXPECT_TRUE(QFontMetrics(QFont(QStringLiteral("DM Sans"))).inFontUcs4(U'ğ'));
  EXPECT_TRUE(QFontMetrics(QFont(QStringLiteral("DM Sans"))).inFontUcs4(U'İ'));
}

// Qt's own dialogs (the PLU screen's folder picker) read Turkish once the
// till started: its buttons through Qt's Turkish catalogue, its dates in the
// Turkish default locale.
TEST_F(StartUpWiring, QtsOwnDialogTextsAreTurkish) {
  start();
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Aç"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("İptal"));
  EXPECT_EQ(QLocale().language(), QLocale::Turkish);
}

// The till asks the update server once its first screen after the splash
// shows (silently), polls for patches from the start, and a tap on the
// version line asks again and offers the newer version in its dialog.
TEST_F(StartUpWiring, UpdatesAreCheckedAfterTheSplashAndTheVersionLineOffersANewerOne) {
  // The update server is the simulated back-end's here (plain http on this
  // machine, which the download path takes only with a test policy).
  const std::shared_ptr<http::UrlDownloader> previous = http::UrlDownloader::shared();
  http::DownloadPolicy policy;
  policy.allowLoopbackHttp = true;
  http::UrlDownloader::installShared(std::make_shared<http::UrlDownloader>(policy));
  const QByteArray previousHost = qgetenv("OKLAVO_UPDATE_HOST");
  qputenv("OKLAVO_UPDATE_HOST", server().baseUrl().toUtf8());
  auto& updates = *backend_->updates;
  updates.manifest = updates.manifestFor(server().baseUrl(), QStringLiteral("1.0.11"), QStringLiteral("none.exe"));
  const int before = updates.manifestRequests;

  start();
  ASSERT_TRUE(waitUntil([] { return topRoute() != QLatin1String("SplashRoute"); }, 10s));
  ASSERT_TRUE(waitUntil([&] { return updates.manifestRequests == before + 1; }, 10s));
  EXPECT_TRUE(Locator::instance().get<UpdateService>()->isPolling());
  testing::settle();
  EXPECT_EQ(findVisible("updateAvailableDialog"), nullptr);  // the same version, silently

  updates.manifest = updates.manifestFor(server().baseUrl(), QStringLiteral("9.0.0"), QStringLiteral("none.exe"), false,
                                         QStringLiteral("Yeni sürüm"));
  QObject* tap = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (tap = findVisible("versionSectionTap")) != nullptr; }, 10s));
  ASSERT_TRUE(testing::clickItem(tap));
  QObject* later = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (later = findVisible("updateAvailableLater")) != nullptr; }, 10s));
  EXPECT_EQ(updates.manifestRequests, before + 2);
  testing::settle();
  ASSERT_TRUE(testing::clickItem(later));
  ASSERT_TRUE(waitUntil([] { return findVisible("updateAvailableDialog") == nullptr; }, 5s));
  EXPECT_EQ(updates.installerRequests, 0);

  qputenv("OKLAVO_UPDATE_HOST", previousHost);
  http::UrlDownloader::installShared(previous);
}

}  // namespace
}  // namespace oklavo
