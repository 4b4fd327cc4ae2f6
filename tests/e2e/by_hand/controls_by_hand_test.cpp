// Controls of the running program used as a person uses them, signed in to
// the simulated back-end: clicked, typed into and dragged in the window, at
// phone and tablet sizes. Each case is a control that once looked right and
// took no input.

#include <gtest/gtest.h>

#include "kit/navigation/app_navigator.h"
#include "core/router/app_router.h"
#include "tests/support/real_input.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::appWindow;
using testing::clickItem;
using testing::findVisible;
using testing::settle;
using testing::topRoute;
using testing::waitUntil;

class ControlsByHand : public testing::RunningAppSuite {
 protected:
  static void SetUpTestSuite() {
    RunningAppSuite::SetUpTestSuite();
    QString failure;
    ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
  }
  void TearDown() override {
    // Back to home for the next case.
    auto router = AppNavigator::router();
    while (router && topRoute() != QLatin1String("HomeRoute") && router->count() > 1) router->pop();
    settle();
  }

  static QQuickItem* visibleItem(const char* name) { return qobject_cast<QQuickItem*>(findVisible(name)); }
  static bool shown(const char* name) { return visibleItem(name) != nullptr; }
};

// The province and district of the customer form open their pick sheets on
// a click, on the phone page and in the tablet dialog; a clicked row fills
// the field.
TEST_F(ControlsByHand, TheProvinceAndDistrictPickersOpenOnAClick) {
  auto router = AppNavigator::router();
  for (const QSize size : {QSize(400, 800), QSize(1024, 768)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    testing::resizeWindow(size.width(), size.height());
    ASSERT_TRUE(router->pushNamed(QStringLiteral("CustomersRoute")));
    const bool phone = size.width() < 600;
    ASSERT_TRUE(waitUntil([&] {
      QObject* list = findVisible("customersViewModel");
      return list && list->property("listState").toString() == QLatin1String("loaded") &&
             shown(phone ? "customersAddButton" : "customersTabletAddButton");
    }, 10s));
    settle();
    ASSERT_TRUE(clickItem(findVisible(phone ? "customersAddButton" : "customersTabletAddButton")));
    ASSERT_TRUE(waitUntil([] { return shown("addCustomerForm"); }, 5s));
    settle();

    // A click on the field opens its sheet; a click on the first row fills it.
    for (const char* field : {"customerInput_cityName", "customerInput_districtName"}) {
      SCOPED_TRACE(field);
      ASSERT_TRUE(clickItem(findVisible(field)));
      ASSERT_TRUE(waitUntil([] { return shown("geoSearchRow_0"); }, 5s)) << "the sheet opens";
      ASSERT_TRUE(clickItem(findVisible("geoSearchRow_0")));
      ASSERT_TRUE(waitUntil([] { return !shown("geoSearchSheet"); }, 5s));
      QQuickItem* input = visibleItem(field);
      ASSERT_TRUE(input);
      EXPECT_FALSE(input->property("text").toString().isEmpty()) << "the clicked row fills the field";
    }
    settle();
    testing::saveShot(appWindow(), QStringLiteral("by_hand_customer_places_%1x%2").arg(size.width()).arg(size.height()));

    ASSERT_TRUE(clickItem(findVisible("customerFormCancel")));
    ASSERT_TRUE(waitUntil([] { return !shown("addCustomerForm"); }, 5s));
    router->pop();
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
  }
}

}  // namespace
}  // namespace oklavo
