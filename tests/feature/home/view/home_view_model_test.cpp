/*
 * Checks the home screen's view model: how the cached user name is split, when the clock redraws,
 * and which routes the module buttons lead to. The model takes its data and router through a set
 * of link functions and its time and timers from one manual clock, so the tests move time by hand.
 * The navigation tests run over a simulated session and wait for the route stack to settle after
 * each button.
 */
#include "feature/home/view/home_view_model.h"

#include <gtest/gtest.h>

#include "core/model/business_type.h"
#include "core/permission/sales_point_module_cubit.h"
#include "feature/home/home_routes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using testing::ManualClock;

// The first blank ends the first name, and runs of blanks in the rest shrink to one. Empty, blank
// and missing names give an empty first name and an absent last name, not an empty one.
TEST(HomeUserNameTest, SplitsTheCachedNameForTheAvatar) {
  struct Case {
    std::optional<QString> name;
    const char* first;
    std::optional<QString> last;
  };
  const Case cases[] = {
      {QStringLiteral("Ayşe"), "Ayşe", std::nullopt},
      {QStringLiteral("Ayşe Yılmaz"), "Ayşe", QStringLiteral("Yılmaz")},
      {QStringLiteral("Ayşe Nur  Yılmaz"), "Ayşe", QStringLiteral("Nur Yılmaz")},
      {QStringLiteral(""), "", std::nullopt},
      {QStringLiteral("   "), "", std::nullopt},
      {std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases) {
    const HomeUserName got = splitHomeUserName(c.name);
    EXPECT_EQ(got.firstName, QString::fromUtf8(c.first)) << c.name.value_or("absent").toStdString();
    EXPECT_EQ(got.lastName, c.last) << c.name.value_or("absent").toStdString();
  }
}

HomeLinks nameOnly(QString name) {
  HomeLinks links;
  // The name is captured by value because the function is called after this helper has returned.
  links.userName = [name] { return std::optional<QString>(name); };
  return links;
}

// Starting at 23:59:30, the next minute is 30 seconds away, so 29 seconds change nothing and one
// more second turns time, weekday and date together.
TEST(HomeClockTest, RedrawsOncePerMinuteAndTheDateTurnsWithTheFirstMinuteAfterMidnight) {
  ManualClock clock(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 30), Qt::LocalTime));
  HomeViewModel model(nameOnly(QStringLiteral("Ayşe Nur Yılmaz")), clock, clock);
  EXPECT_EQ(model.time(), QStringLiteral("23:59"));
  EXPECT_EQ(model.day(), QStringLiteral("Cumartesi"));
  EXPECT_EQ(model.date(), QStringLiteral("14 Mart 2026"));
  EXPECT_EQ(model.firstName(), QStringLiteral("Ayşe"));
  EXPECT_EQ(model.lastName(), QStringLiteral("Nur Yılmaz"));
  // Construction itself counts as the first redraw.
  EXPECT_EQ(model.clockRedraws(), 1);

  clock.advance(29000);
  EXPECT_EQ(model.clockRedraws(), 1);
  clock.advance(1000);
  EXPECT_EQ(model.clockRedraws(), 2);
  EXPECT_EQ(model.time(), QStringLiteral("00:00"));
  EXPECT_EQ(model.day(), QStringLiteral("Pazar"));
  EXPECT_EQ(model.date(), QStringLiteral("15 Mart 2026"));
  // The time is now 00:00:59, still inside the minute already drawn.
  clock.advance(59000);
  EXPECT_EQ(model.clockRedraws(), 2);

  // Off screen it does not redraw; back on screen it shows the time at once.
  model.setActive(false);
  clock.advance(120000);
  EXPECT_EQ(model.clockRedraws(), 2);
  model.setActive(true);
  // The clock stands at 00:02:59. Coming back redraws at once instead of waiting for the next
  // minute, and the two minutes missed are not made up for one by one.
  EXPECT_EQ(model.clockRedraws(), 3);
  EXPECT_EQ(model.time(), QStringLiteral("00:02"));
}

TEST(HomeClockTest, NoRedrawAfterTheModelIsGone) {
  ManualClock clock;
  { HomeViewModel model(HomeLinks{}, clock, clock); }
  // The destructor has to cancel the timer: one left pending would fire during the advance below
  // and call into a destroyed model.
  EXPECT_EQ(clock.pendingTimers(), 0);
  clock.advance(120000);
}

// The module buttons over the registry's router and business type.
class HomeNavigationTest : public testing::SimSessionTest {
 protected:
  HomeLinks links() {
    HomeLinks links = HomeLinks::ofRegistry();
    // The registry's router is swapped for the fixture's, whose stack the tests read.
    links.router = [this] { return router; };
    return links;
  }
  // Any other business is represented by no type at all, so false also clears what an earlier case
  // has set.
  void restaurant(bool yes) {
    Locator::instance().get<SalesPointModuleCubit>()->setBusinessType(yes ? std::optional(BusinessType::restaurant)
                                                                          : std::nullopt);
  }
  ManualClock clock;
};

TEST_F(HomeNavigationTest, SalesLeadsToTheBasketOrSalesScreenInPlaceOfHomeOrToTheTablePlanOverIt) {
  struct Case {
    bool restaurant;
    bool phone;
    QStringList stack;
  };
  const Case cases[] = {
      {false, false, {"SalesRoute"}},
      {false, true, {"BasketRoute"}},
      {true, false, {"HomeRoute", "TablePlanRoute"}},
      {true, true, {"HomeRoute", "TablePlanRoute"}},
  };
  for (const Case& c : cases) {
    // The previous case left its own routes on the stack, so each case starts again from home
    // alone.
    router->replaceAll({kHomeRoute});
    restaurant(c.restaurant);
    HomeViewModel model(links(), clock, clock);
    model.openSales(c.phone);
    EXPECT_TRUE(testing::waitUntil([&] { return router->stackNames() == c.stack; }, std::chrono::seconds(5)))
        << c.restaurant << c.phone << router->stackNames().join(',').toStdString();
  }
}

TEST_F(HomeNavigationTest, HistoryAndCustomersOpenOverHomeAndTheDashboardInItsPlace) {
  struct Case {
    // A pointer to the button's method, so that one loop can press each of them.
    void (HomeViewModel::*open)();
    QStringList stack;
  };
  const Case cases[] = {
      {&HomeViewModel::openTransactions, {"HomeRoute", "TransactionRoute"}},
      {&HomeViewModel::openCustomers, {"HomeRoute", "CustomersRoute"}},
      {&HomeViewModel::openDashboard, {"DashboardRoute"}},
  };
  for (const Case& c : cases) {
    router->replaceAll({kHomeRoute});
    HomeViewModel model(links(), clock, clock);
    (model.*c.open)();
    EXPECT_TRUE(testing::waitUntil([&] { return router->stackNames() == c.stack; }, std::chrono::seconds(5)))
        << router->stackNames().join(',').toStdString();
  }
}

}  // namespace
}  // namespace oklavo
