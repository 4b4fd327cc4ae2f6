#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QQmlContext>
#include <QQmlEngine>

#include "app/kit/qml_registration.h"
#include "app/navigation/app_navigator.h"
#include "app/overlay/app_alert.h"
#include "app/overlay/app_scaffold_messenger.h"
#include "core/router/app_router.h"
#include "tests/support/screenshot.h"

namespace oklavo {
namespace {

// Renders what a cashier sees of the root: the routed page with a toast and an
// alert above it. The picture is written for a person to look at; the test
// checks that the root renders and that the overlays are open.
TEST(RootRender, RoutedPageWithToastAndAlert) {
  AppRouter router(AppRouterQueries{.isPosAuthenticated = [] { return true; }, .isRestaurant = [] { return false; }});
  router.start();
  router.replaceAll({RouteName::HomeRoute});

  bool shown = false;
  QElapsedTimer sinceShown;
  QCoro::Task<bool> pendingConfirm;
  testing::ScreenshotOptions options;
  options.size = QSize(1280, 800);
  options.prepareEngine = [&](QQmlEngine& engine) {
    registerKitQmlTypes(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("appRouter"), &router);
    engine.rootContext()->setContextProperty(QStringLiteral("appAlerts"), &AppNavigator::alerts());
    engine.rootContext()->setContextProperty(QStringLiteral("appToasts"), &AppNavigator::toasts());
  };
  options.ready = [&](QQuickItem*) {
    if (!shown) {
      shown = true;
      sinceShown.start();
      AppNavigator::toasts().showSuccessSnackBar(QStringLiteral("Ürün sepete eklendi"), std::chrono::seconds(30));
      pendingConfirm = AppNavigator::alerts().showConfirm(QStringLiteral("Sepeti iptal etmek istediğinize emin misiniz?"));
      return false;
    }
    // Let the toast's slide-in finish before the picture is taken.
    return AppNavigator::alerts().hasOpenAlert() && sinceShown.elapsed() > 600;
  };

  const auto shot = testing::renderQml(QByteArrayLiteral("import QtQuick\nimport Oklavo.App\nRootContent { router: appRouter; alerts: appAlerts; toasts: appToasts }\n"), QStringLiteral("root_toast_alert"),
                                       options, QUrl(QStringLiteral("qrc:/oklavo/render.qml")));
  ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
  EXPECT_TRUE(AppNavigator::alerts().hasOpenAlert());
  AppNavigator::alerts().dismiss();
  AppNavigator::toasts().hideCurrentSnackBar();
}

}  // namespace
}  // namespace oklavo
