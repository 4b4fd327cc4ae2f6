#include "kit/navigation/app_navigator.h"

#include <gtest/gtest.h>

#include <QPointer>

#include "app/composition/feature_modules.h"
#include "kit/navigation/navigator.h"
#include "kit/widgets/kit_bridge.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "feature/home/home_routes.h"
#include "feature/sales/sales_routes.h"
#include "tests/support/async.h"
#include "tests/support/qml_window.h"

namespace oklavo {
namespace {

TEST(AppNavigatorTest, RouterComesFromTheRegistryAndOverlaysArePerProcess) {
  Locator& locator = Locator::instance();
  ASSERT_FALSE(locator.isRegistered<AppRouter>());
  EXPECT_EQ(AppNavigator::router(), nullptr);

  EXPECT_EQ(AppNavigator::rootProperties().value(QStringLiteral("router")).value<QObject*>(), nullptr);

  int built = 0;
  locator.registerLazySingleton<AppRouter>([&built] {
    ++built;
    return std::make_shared<AppRouter>(appRoutes(), AppRouterQueries{});
  });
  const std::shared_ptr<AppRouter> router = AppNavigator::router();
  ASSERT_NE(router, nullptr);
  EXPECT_EQ(AppNavigator::router(), router);
  EXPECT_EQ(built, 1);

  const QVariantMap properties = AppNavigator::rootProperties();
  EXPECT_EQ(properties.value(QStringLiteral("router")).value<QObject*>(), router.get());
  EXPECT_EQ(properties.value(QStringLiteral("alerts")).value<QObject*>(), &AppNavigator::alerts());
  EXPECT_EQ(properties.value(QStringLiteral("toasts")).value<QObject*>(), &AppNavigator::toasts());
  EXPECT_EQ(&AppNavigator::alerts(), &AppNavigator::alerts());
  locator.unregister<AppRouter>();
}

// A window as the application lays it out: the router view of the
// registry's router inside the on-screen keyboard host; beside it an item
// outside any navigator and a second router view of another router.
const char kNavigatorsWindow[] = R"qml(
import QtQuick
import Oklavo.Kit
Item {
    KeyboardHost {
        objectName: "pagesHost"
        anchors.fill: parent
        RouterView { objectName: "rootNavigator"; anchors.fill: parent; router: rootRouter; pages: null }
    }
    Item { objectName: "outsideNavigators"; width: 10; height: 10 }
    RouterView { objectName: "innerNavigator"; width: 400; height: 300; router: innerRouter; pages: null }
}
)qml";

struct NavigatorsWindow {
  std::shared_ptr<AppRouter> root = std::make_shared<AppRouter>(appRoutes(), AppRouterQueries{});
  std::shared_ptr<AppRouter> inner = std::make_shared<AppRouter>(appRoutes(), AppRouterQueries{});
  testing::QmlSnippetWindow view{kNavigatorsWindow, QSize(1000, 700), QStringLiteral("qrc:/oklavo/tests/Navigators.qml"),
                                 testing::QmlSnippetWindow::kitTypes,
                                 {{QStringLiteral("rootRouter"), root.get()}, {QStringLiteral("innerRouter"), inner.get()}}};
  Navigator* rootNavigator() const { return qobject_cast<Navigator*>(view.find("rootNavigator")); }
  Navigator* innerNavigator() const { return qobject_cast<Navigator*>(view.find("innerNavigator")); }
  QQuickItem* visibleNamed(QQuickItem* below, const char* name) const {
    QList<QObject*> found;
    testing::collectNamed(below, QString::fromLatin1(name), found);
    for (QObject* object : found)
      if (auto* item = qobject_cast<QQuickItem*>(object); item && item->isVisible()) return item;
    return nullptr;
  }
};

class AppNavigatorOnScreen : public ::testing::Test {
 protected:
  // The kit's back button goes back on the registry's router, as in the application.
  void SetUp() override {
    kit::KitServices services = saved_;
    services.routerBack = [] {
      if (const std::shared_ptr<AppRouter> router = AppNavigator::router()) router->pop();
    };
    kit::KitBridge::setServices(std::move(services));
  }
  void TearDown() override {
    kit::KitBridge::setServices(saved_);
    if (Locator::instance().isRegistered<AppRouter>()) Locator::instance().unregister<AppRouter>();
  }
  const kit::KitServices saved_ = kit::KitBridge::services();
  static void registerRouter(std::shared_ptr<AppRouter> router) {
    Locator::instance().registerLazySingleton<AppRouter>([router] { return router; });
  }
};

// The root navigator is the view on screen of the registry's router: none
// while no router is registered or its view is out of the window, whatever
// other router views there are; its dialogs go into the keyboard host around it.
TEST_F(AppNavigatorOnScreen, RootNavigatorIsTheViewOfTheRegistrysRouter) {
  NavigatorsWindow window;
  ASSERT_TRUE(window.view.exposed()) << window.view.error().toStdString();
  ASSERT_TRUE(window.rootNavigator() && window.innerNavigator());
  window.root->start();
  window.inner->start();

  EXPECT_EQ(AppNavigator::navigatorState(), nullptr);
  EXPECT_EQ(AppNavigator::context(), nullptr);
  EXPECT_EQ(AppNavigator::overlay(), nullptr);

  registerRouter(window.root);
  EXPECT_EQ(AppNavigator::navigatorState(), window.rootNavigator());
  EXPECT_EQ(AppNavigator::context(), window.rootNavigator());
  EXPECT_EQ(AppNavigator::overlay(), window.view.find("pagesHost"));
  EXPECT_EQ(AppNavigator::navigatorState()->router(), window.root.get());

  QQuickItem* host = window.view.find("pagesHost");
  window.rootNavigator()->setParentItem(nullptr);
  EXPECT_EQ(AppNavigator::navigatorState(), nullptr);
  EXPECT_EQ(AppNavigator::overlay(), nullptr);
  window.rootNavigator()->setParentItem(host);
  EXPECT_EQ(AppNavigator::navigatorState(), window.rootNavigator());
  EXPECT_TRUE(window.view.warnings().isEmpty()) << window.view.warnings().join('\n').toStdString();
}

// A registered screen item is the context while it is on screen; once its page
// is closed (by a real click on its back button) the navigator it was
// registered in takes over. The navigator is remembered the first time only,
// and when it leaves the window the registered item's own navigator is
// remembered from then on; the overlay stays the root navigator's while it
// is on screen.
TEST_F(AppNavigatorOnScreen, RegisteredScreenLeadsUntilItIsClosed) {
  NavigatorsWindow window;
  ASSERT_TRUE(window.view.exposed()) << window.view.error().toStdString();
  registerRouter(window.root);
  window.root->replaceAll({kHomeRoute});
  window.root->push(kSalesRoute);
  window.inner->start();
  ASSERT_TRUE(window.view.frame());

  QPointer<QQuickItem> back = window.visibleNamed(window.rootNavigator(), "routePageBack");
  ASSERT_TRUE(back);
  AppNavigator::registerContext(back);
  EXPECT_EQ(AppNavigator::context(), back.data());
  EXPECT_EQ(AppNavigator::navigatorState(), window.rootNavigator());

  // Not taken: an item outside any navigator, one in no window, none at all.
  QQuickItem loose;
  AppNavigator::registerContext(window.view.find("outsideNavigators"));
  AppNavigator::registerContext(&loose);
  AppNavigator::registerContext(nullptr);
  EXPECT_EQ(AppNavigator::context(), back.data());

  window.view.click(back);
  ASSERT_TRUE(testing::waitUntil([&] { return back.isNull(); }, std::chrono::seconds(2)));
  EXPECT_EQ(window.root->stackNames(), QStringList{QStringLiteral("HomeRoute")});
  EXPECT_EQ(AppNavigator::context(), window.rootNavigator());
  EXPECT_EQ(AppNavigator::navigatorState(), window.rootNavigator());

  QQuickItem* innerPage = window.visibleNamed(window.innerNavigator(), "routePageTitle");
  ASSERT_TRUE(innerPage);
  AppNavigator::registerContext(innerPage);
  EXPECT_EQ(AppNavigator::context(), innerPage);
  EXPECT_EQ(AppNavigator::navigatorState(), window.rootNavigator());
  EXPECT_EQ(AppNavigator::overlay(), window.view.find("pagesHost"));

  QQuickItem* host = window.view.find("pagesHost");
  window.rootNavigator()->setParentItem(nullptr);
  EXPECT_EQ(AppNavigator::navigatorState(), window.innerNavigator());
  EXPECT_EQ(AppNavigator::overlay(), window.view.window().contentItem());
  window.rootNavigator()->setParentItem(host);
  EXPECT_EQ(AppNavigator::navigatorState(), window.innerNavigator());
  EXPECT_EQ(AppNavigator::overlay(), host);
  EXPECT_TRUE(window.view.warnings().isEmpty()) << window.view.warnings().join('\n').toStdString();
}

}  // namespace
}  // namespace oklavo
