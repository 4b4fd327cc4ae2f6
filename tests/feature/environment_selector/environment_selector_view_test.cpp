// The developer entrance and the environment selector as the screens drive
// them: the till sign-in's view model takes the logo taps and the typed
// password, the selector's view model loads, chooses, saves and reports.

#include <gtest/gtest.h>

#include <QPointer>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "kit/widgets/qml_registration.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "kit/platform/desktop_platform.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/utils/method_channel.h"
#include "core/utils/project_logger.h"
#include "feature/environment_selector/view/environment_selector_view_model.h"
#include "feature/login/login_routes.h"
#include "feature/point_of_sale_login/cubit/point_of_sale_login_cubit.h"
#include "feature/point_of_sale_login/repository/point_of_sale_repository.h"
#include "feature/point_of_sale_login/service/point_of_sale_service.h"
#include "feature/point_of_sale_login/view/till_sign_in_view_model.h"
#include "app/composition/feature_modules.h"
#include "l10n/app_localizations.h"
#include "tests/support/qml_items.h"
#include "tests/support/feature_screenshot.h"
#include "tests/support/screenshot.h"
#include "tests/support/sign_in_world.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

const QString kCustomAddress = QStringLiteral("https://dev.oklavo.test/api");

// The registry as the till sign-in and the selector find it on screen.
class EnvironmentSelectorScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    AppEnvironment::set(std::make_shared<ProdEnv>());
    auto& registry = Locator::instance();
    awaitTask(registry.clear());
    auto cache = world.cache;
    auto tokens = world.tokens;
    auto client = world.client;
    registry.registerSingleton<CacheService>([cache] { return cache; });
    registry.registerSingleton<TokenCache>([tokens] { return tokens; });
    registry.registerLazySingleton<http::HttpClient>([client] { return client; });
    registry.registerLazySingleton<AppRouter>([] {
      return std::make_shared<AppRouter>(appRoutes(), AppRouterQueries{
          .isPosAuthenticated = [] { return Locator::instance().get<TokenCache>()->isPosAuthenticated(); },
          .isRestaurant = [] { return false; },
      });
    });
    registry.registerFactory<PointOfSaleLoginCubit>([client, tokens] {
      return std::make_shared<PointOfSaleLoginCubit>(
          std::make_shared<PointOfSaleRepository>(std::make_shared<PointOfSaleService>(client), tokens), tokens,
          SignInErrorReports{});
    });
    AppNavigator::toasts().hideCurrentSnackBar();
    AppNavigator::toasts().setHostAttached(true);
  }
  void TearDown() override {
    AppNavigator::toasts().hideCurrentSnackBar();
    AppNavigator::toasts().setHostAttached(false);
    awaitTask(Locator::instance().clear());
    AppEnvironment::resetForTesting();
  }

  std::unique_ptr<EnvironmentSelectorViewModel> openSelector() {
    auto selector = std::make_unique<EnvironmentSelectorViewModel>(
        world.cache, &AppSettingsPage::open, [this]() -> QCoro::Task<void> {
          ++hubDisconnects;
          co_return;
        });
    EXPECT_TRUE(waitUntil([&] { return selector->loaded(); }, 2s));
    return selector;
  }

  // What "Uygulama Bilgisi" writes to the log.
  static std::string openAppInfoLogged(EnvironmentSelectorViewModel& selector) {
    const bool echo = ProjectLogger::consoleEcho();
    ProjectLogger::setConsoleEcho(true);
    ::testing::internal::CaptureStderr();
    awaitTask(selector.openAppInfoAndLog());
    const std::string logged = ::testing::internal::GetCapturedStderr();
    ProjectLogger::setConsoleEcho(echo);
    return logged;
  }

  void store(const QString& key, const QString& value) { ASSERT_TRUE(awaitTask(world.cache->cacheString(key, value))); }
  std::optional<QString> setting(const QString& key) { return world.cache->getString(key); }

  testing::SignInWorld world;
  int hubDisconnects = 0;
};

TEST_F(EnvironmentSelectorScreens, EveryFifthLogoTapAsksAndOnlyTheExactPasswordOpensTheSelector) {
  TillSignInViewModel till;
  QSignalSpy changes(&till, &TillSignInViewModel::developerEntranceChanged);
  const QString password = developerEnvironmentPassword();

  for (int tap = 1; tap <= 4; ++tap) EXPECT_FALSE(till.tapLogo()) << tap;
  EXPECT_FALSE(till.developerDialogOpen());
  EXPECT_EQ(changes.count(), 0);
  EXPECT_TRUE(till.tapLogo());
  EXPECT_TRUE(till.developerDialogOpen());
  EXPECT_FALSE(till.tapLogo());  // the dialog is in front of the logo: not counted
  EXPECT_EQ(till.logoTapCount(), 0);

  till.cancelDeveloperPassword();
  EXPECT_FALSE(till.developerDialogOpen());
  EXPECT_FALSE(till.environmentSelectorOpen());

  // Taps six to ten: the tenth opens the dialog again.
  for (int tap = 6; tap <= 9; ++tap) EXPECT_FALSE(till.tapLogo()) << tap;
  EXPECT_TRUE(till.tapLogo());
  EXPECT_FALSE(till.checkDeveloperPassword(password + QLatin1Char(' ')));
  EXPECT_FALSE(till.developerDialogOpen());
  EXPECT_FALSE(till.environmentSelectorOpen());

  for (int tap = 1; tap <= 5; ++tap) till.tapLogo();
  ASSERT_TRUE(till.developerDialogOpen());
  EXPECT_TRUE(till.checkDeveloperPassword(password));
  EXPECT_FALSE(till.developerDialogOpen());
  EXPECT_TRUE(till.environmentSelectorOpen());
  EXPECT_FALSE(till.tapLogo());  // the selector covers the sign-in
  EXPECT_FALSE(till.checkDeveloperPassword(password));  // no dialog is open

  till.closeEnvironmentSelector();
  EXPECT_FALSE(till.environmentSelectorOpen());
  EXPECT_FALSE(AppNavigator::toasts().hasToast());  // wrong or cancelled: nothing shown
}

TEST_F(EnvironmentSelectorScreens, OpeningShowsTheStoredChoice) {
  struct Case {
    const char* option;  // none: nothing stored
    const char* customUrl;
    int index;
    QString url;
    bool editable;
  };
  const Case cases[] = {
      {nullptr, "https://left.over/api", 0, stagingBaseUrl(), false},
      {"prod", "https://left.over/api", 1, productionBaseUrl(), false},
      {"custom", "https://dev.oklavo.test/api", 2, kCustomAddress, true},
      {"custom", nullptr, 2, QString(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option ? c.option : "none");
    ASSERT_TRUE(awaitTask(world.cache->remove(EnvironmentSelectorCubit::kOptionKey)));
    ASSERT_TRUE(awaitTask(world.cache->remove(EnvironmentSelectorCubit::kCustomUrlKey)));
    if (c.option) store(EnvironmentSelectorCubit::kOptionKey, QString::fromLatin1(c.option));
    if (c.customUrl) store(EnvironmentSelectorCubit::kCustomUrlKey, QString::fromLatin1(c.customUrl));
    const auto selector = openSelector();
    EXPECT_EQ(selector->optionIndex(), c.index);
    EXPECT_EQ(selector->baseUrl(), c.url);
    EXPECT_EQ(selector->baseUrlEditable(), c.editable);
  }
}

TEST_F(EnvironmentSelectorScreens, TheFieldFollowsTheOptionAndIsEditableOnlyForCustom) {
  const auto selector = openSelector();
  EXPECT_EQ(selector->optionLabels(), (QStringList{QStringLiteral("Test"), QStringLiteral("Production"),
                                                   QStringLiteral("Custom")}));
  QSignalSpy changes(selector.get(), &EnvironmentSelectorViewModel::stateChanged);

  // Typing into the read-only field is refused, and the field is told so.
  selector->setBaseUrl(kCustomAddress);
  EXPECT_EQ(selector->baseUrl(), stagingBaseUrl());
  EXPECT_EQ(changes.count(), 1);

  selector->setOptionIndex(1);
  EXPECT_EQ(selector->baseUrl(), productionBaseUrl());
  selector->setOptionIndex(2);
  EXPECT_EQ(selector->baseUrl(), productionBaseUrl());  // the starting text of the custom URL
  EXPECT_TRUE(selector->baseUrlEditable());
  selector->setBaseUrl(kCustomAddress);
  EXPECT_EQ(selector->baseUrl(), kCustomAddress);

  selector->setOptionIndex(7);  // no such option
  EXPECT_EQ(selector->optionIndex(), 2);
  selector->setOptionIndex(0);
  EXPECT_EQ(selector->baseUrl(), stagingBaseUrl());
  EXPECT_FALSE(selector->baseUrlEditable());
}

TEST_F(EnvironmentSelectorScreens, SavingProdSignsOutSoTheNextRouteIsTheTillSignIn) {
  store(EnvironmentSelectorCubit::kOptionKey, QStringLiteral("custom"));
  store(EnvironmentSelectorCubit::kCustomUrlKey, kCustomAddress);
  ASSERT_TRUE(awaitTask(world.tokens->setPosToken(QStringLiteral("till"))));
  ASSERT_TRUE(awaitTask(world.tokens->setUserToken(QStringLiteral("user"))));
  auto router = AppNavigator::router();
  router->start();
  router->replaceAll({kLoginRoute});
  ASSERT_EQ(router->topRouteName(), QStringLiteral("LoginRoute"));

  const auto selector = openSelector();
  ASSERT_EQ(selector->optionIndex(), 2);
  selector->setOptionIndex(1);
  awaitTask(selector->saveAndNotify());

  EXPECT_FALSE(selector->saving());
  EXPECT_EQ(setting(EnvironmentSelectorCubit::kOptionKey), QStringLiteral("prod"));
  EXPECT_FALSE(setting(EnvironmentSelectorCubit::kCustomUrlKey));
  EXPECT_EQ(world.client->baseUrl(), productionBaseUrl());
  EXPECT_EQ(AppEnvironment::current().baseUrl(), productionBaseUrl());
  EXPECT_FALSE(world.tokens->posToken());
  EXPECT_FALSE(world.tokens->userToken());
  EXPECT_EQ(hubDisconnects, 1);

  const auto& toast = AppNavigator::toasts().current();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->message, QStringLiteral("Kaydedildi. Değişiklikler uygulandı."));
  EXPECT_EQ(toast->kind, AppScaffoldMessenger::Kind::Success);
  EXPECT_EQ(toast->duration, 4s);

  // A route that needs a till token now leads to the till sign-in.
  router->replaceAll({kLoginRoute});
  EXPECT_EQ(router->topRouteName(), QStringLiteral("PointOfSaleLoginRoute"));
}

TEST_F(EnvironmentSelectorScreens, EveryRefusedSaveIsToldAgainAndChangesNothing) {
  const QString before = world.client->baseUrl();
  const auto selector = openSelector();
  selector->setOptionIndex(2);
  selector->setBaseUrl(QStringLiteral("http://192.168.1.5:5080"));

  int lastToast = 0;
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press);
    awaitTask(selector->saveAndNotify());
    const auto& toast = AppNavigator::toasts().current();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message, AppLocalizationsProvider::current().envUrlNotAllowed());
    EXPECT_EQ(toast->kind, AppScaffoldMessenger::Kind::Error);
    EXPECT_NE(toast->id, lastToast);
    lastToast = toast->id;
  }
  EXPECT_FALSE(setting(EnvironmentSelectorCubit::kOptionKey));
  EXPECT_EQ(world.client->baseUrl(), before);

  // An empty field: nothing at all.
  AppNavigator::toasts().hideCurrentSnackBar();
  selector->setBaseUrl(QStringLiteral("  "));
  awaitTask(selector->saveAndNotify());
  EXPECT_FALSE(AppNavigator::toasts().hasToast());
}

TEST_F(EnvironmentSelectorScreens, AppInfoWithoutASettingsPageIsOnlyLogged) {
  const auto selector = openSelector();
  const std::string logged = openAppInfoLogged(*selector);
  EXPECT_EQ(logged,
            "[info] oklavo.environment: Uygulama bilgisi ekranı açılamadı: MissingPluginException(No implementation found for method "
            "openAppSettings on channel oklavo/app_settings)\n");
  EXPECT_FALSE(AppNavigator::toasts().hasToast());
}

TEST_F(EnvironmentSelectorScreens, AppInfoGoesToTheNativeSettingsPage) {
  const auto selector = openSelector();
  QStringList calls;
  MethodChannelRegistry::instance().setHandler(QString::fromLatin1(AppSettingsPage::kChannel),
                                               [&calls](const MethodCall& call) -> QCoro::Task<QVariant> {
                                                 calls << call.method;
                                                 co_return QVariant();
                                               });
  const std::string logged = openAppInfoLogged(*selector);
  MethodChannelRegistry::instance().removeHandler(QString::fromLatin1(AppSettingsPage::kChannel));
  EXPECT_EQ(calls, QStringList{QStringLiteral("openAppSettings")});
  EXPECT_EQ(logged, "");
  EXPECT_FALSE(AppNavigator::toasts().hasToast());
}

// --- On screen -------------------------------------------------------------

// The visible object of that name (the sign-in keeps both layouts' forms
// as components; only one is on screen).
QQuickItem* findShown(QObject* root, const char* name) {
  QList<QObject*> found;
  testing::collectNamed(root, QString::fromLatin1(name), found);
  for (QObject* object : found) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item && item->isVisible() && item->window()) return item;
  }
  return nullptr;
}

QObject* findObject(QObject* root, const char* name) {
  QList<QObject*> found;
  testing::collectNamed(root, QString::fromLatin1(name), found);
  return found.isEmpty() ? nullptr : found.front();
}

// True once the password form has been laid out after the switch to it: the
// button sits below the logo (before that the items just shown lie on top of
// each other, the button over the logo), for a few checks in a row.
bool formLaidOut(QQuickItem* root, QQuickItem* logo, int& checks) {
  QQuickItem* button = findShown(root, "tillSignInButton");
  const bool below = button && logo->height() > 0 &&
                     button->mapToScene(QPointF()).y() >= logo->mapToScene(QPointF(0, logo->height())).y();
  checks = below ? checks + 1 : 0;
  return checks >= 3;
}

void click(QQuickItem* item) {
  const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, at);
}

// The way to the password dialog, a step of a render's ready check: the
// till sign-in switched to its password form and, once that is laid out,
// five taps on the form's logo. False while that is not done (`settle`
// counts the checks the form has stood still), true once it tapped.
bool tapTheLogoOfThePasswordForm(QQuickItem* root, QObject* till, QQuickItem* logo, int& settle) {
  if (!logo || logo->height() <= 0 || !till) return false;
  // The entrance is the password form's logo; the screen opens on the QR way.
  if (till->property("method").toInt() != 1) {
    QMetaObject::invokeMethod(till, "selectMethod", Q_ARG(int, 1));
    settle = 0;
    return false;
  }
  // The form lays itself out again and the larger logo is drawn
  // anew: the logo must stay put for a few frames.
  if (!formLaidOut(root, logo, settle)) return false;
  for (int tap = 0; tap < 5; ++tap) click(logo);
  return true;
}

testing::ScreenshotOptions screenOptions(QSize size) {
  testing::ScreenshotOptions options = testing::featureScreenshot(size);
  options.timeout = 10s;
  return options;
}

const QByteArray kSignInScreen = QByteArrayLiteral(
    "import QtQuick\nimport Oklavo.Kit\nimport Oklavo.Feature.PointOfSaleLogin\n"
    "KeyboardHost { PointOfSaleLoginView { anchors.fill: parent } }\n");
const QUrl kScreensBase(QStringLiteral("qrc:/test/render.qml"));

const std::pair<QSize, QString> kSizes[] = {{QSize(1280, 800), QStringLiteral("tablet")},
                                            {QSize(400, 800), QStringLiteral("phone")}};

// The dialog opens on the fifth tap of the logo itself, focused and empty,
// and hands over the text exactly as typed.
TEST_F(EnvironmentSelectorScreens, PasswordDialogOnTheTillSignIn) {
  const QString password = developerEnvironmentPassword();
  for (const auto& [size, label] : kSizes) {
    SCOPED_TRACE(label.toStdString());
    int step = 0;
    QObject* model = nullptr;
    bool refusedWithBlank = false;
    int settle = 0;
    bool openedEmpty = false;
    testing::ScreenshotOptions options = screenOptions(size);
    options.ready = [&](QQuickItem* root) {
      QQuickItem* logo = findShown(root, "tillSignInLogo");
      model = findObject(root, "tillSignInViewModel");
      QQuickItem* field = findShown(root, "devPasswordField");
      const bool dialogReady = field && field->hasActiveFocus();
      switch (step) {
        case 0:
          if (!tapTheLogoOfThePasswordForm(root, model, logo, settle)) return false;
          ++step;
          return false;
        case 1:
          if (!dialogReady) return false;
          openedEmpty = field->property("text").toString().isEmpty();
          field->setProperty("text", password + QLatin1Char(' '));
          click(findShown(root, "devPasswordSubmit"));
          ++step;
          return false;
        case 2:
          if (model->property("developerDialogOpen").toBool()) return false;
          refusedWithBlank = !model->property("environmentSelectorOpen").toBool() &&
                             findShown(root, "devPasswordField") == nullptr;
          for (int tap = 0; tap < 5; ++tap) click(logo);
          ++step;
          return false;
        default:
          if (!dialogReady) return false;
          field->setProperty("text", password);  // shown as dots
          return true;
      }
    };
    const auto shot = testing::renderQml(kSignInScreen, QStringLiteral("env_dev_password_dialog_") + label, options,
                                         kScreensBase);
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    EXPECT_TRUE(openedEmpty);
    EXPECT_TRUE(refusedWithBlank);
  }
}

// Enter in the dialog with the right password pushes the selector above the
// sign-in; it shows the stored choice.
TEST_F(EnvironmentSelectorScreens, SelectorAboveTheTillSignIn) {
  const QString password = developerEnvironmentPassword();
  for (const auto& [size, label] : kSizes) {
    SCOPED_TRACE(label.toStdString());
    const bool phone = size.width() < 600;
    // The phone shows a custom URL being edited, the tablet the production one.
    ASSERT_TRUE(awaitTask(world.cache->cacheString(EnvironmentSelectorCubit::kOptionKey,
                                                   phone ? QStringLiteral("custom") : QStringLiteral("prod"))));
    ASSERT_TRUE(awaitTask(world.cache->cacheString(EnvironmentSelectorCubit::kCustomUrlKey, kCustomAddress)));
    int step = 0;
    bool signInHidden = false;
    int settle = 0;
    bool fieldReadOnly = false;
    QString fieldText;
    testing::ScreenshotOptions options = screenOptions(size);
    options.ready = [&](QQuickItem* root) {
      QQuickItem* logo = findShown(root, "tillSignInLogo");
      QQuickItem* field = findShown(root, "devPasswordField");
      QObject* selector = findObject(root, "environmentSelectorViewModel");
      switch (step) {
        case 0:
          if (!tapTheLogoOfThePasswordForm(root, findObject(root, "tillSignInViewModel"), logo, settle)) return false;
          ++step;
          return false;
        case 1:
          if (!field || !field->hasActiveFocus()) return false;
          field->setProperty("text", password);
          QTest::keyClick(field->window(), Qt::Key_Return);
          ++step;
          return false;
        default: {
          auto* view = qobject_cast<EnvironmentSelectorViewModel*>(selector);
          if (!view || !view->loaded()) return false;
          QQuickItem* urlField = findShown(root, "baseUrlField");
          if (!urlField) return false;
          signInHidden = findShown(root, "tillSignInLogo") == nullptr;
          fieldReadOnly = urlField->property("readOnly").toBool();
          fieldText = urlField->property("text").toString();
          return true;
        }
      }
    };
    const auto shot = testing::renderQml(kSignInScreen, QStringLiteral("env_selector_") + label, options, kScreensBase);
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    EXPECT_TRUE(signInHidden);
    EXPECT_EQ(fieldReadOnly, !phone);
    EXPECT_EQ(fieldText, phone ? kCustomAddress : productionBaseUrl());
  }
}

}  // namespace
}  // namespace oklavo
