#pragma once
// A test's own signed-in till on the simulated restaurant: the registry
// against the in-process back-end with its basket book and table plan, the
// sales point a restaurant, toasts with a host, and the plan screen on top.

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/permission/sales_point_module_cubit.h"
#include "feature/home/home_routes.h"
#include "feature/tables/cubit/table_plan_cubit.h"
#include "feature/tables/tables_routes.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/table_endpoints.h"
#include <QQuickItem>
#include <QQuickWindow>

#include "tests/support/feature_screenshot.h"
#include "tests/support/qml_items.h"
#include "tests/support/shown_texts.h"
#include "tests/support/sim_session.h"

namespace oklavo::testing {

// True when a text item below `root` shows exactly `text`.
inline bool showsText(QQuickItem* root, const QString& text) {
  for (const ShownText& shown : shownTexts(root)) {
    if (shown.text == text) return true;
  }
  return false;
}

class RestaurantSessionTest : public SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    server.data().salesPoint.businessType = QStringLiteral("Restaurant");
    book = sim::registerBasketEndpoints(server);
    tables = sim::registerTableEndpoints(server, book);
    signIn();
    RecentlyClosedTableNotifier::resetForTesting();
    Locator::instance().get<SalesPointModuleCubit>()->setBusinessType(BusinessType::restaurant);
    AppNavigator::toasts().setHostAttached(true);
    router->replaceAll({kHomeRoute, kTablePlanRoute});
  }
  void TearDown() override {
    AppNavigator::toasts().setHostAttached(false);
    RecentlyClosedTableNotifier::resetForTesting();
    SimSessionTest::TearDown();
  }

  // How the restaurant screens are rendered: on their page colour, with
  // time for the simulated back-end's first answers.
  static ScreenshotOptions options(QSize size) {
    ScreenshotOptions out = featureScreenshot(size);
    out.background = QColor(QStringLiteral("#F7F7F9"));
    out.timeout = std::chrono::seconds(15);
    return out;
  }

  std::shared_ptr<sim::SimBasketBook> book;
  std::shared_ptr<sim::SimTables> tables;
};

}  // namespace oklavo::testing
