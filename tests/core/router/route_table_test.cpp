/*
 * Checks how declared routes become a route table, how pages are found for them and in which order
 * module registrations run. The table cases start from the application's own role-holding routes,
 * add one further declaration and compare the reported problems. The page cases load a table into
 * RoutePages and look pages up by route name. The last case uses small modules that log their
 * registrations as they run, so order and shared places can be read from a list of names.
 */
#include <gtest/gtest.h>

#include "app/composition/feature_modules.h"
#include "kit/navigation/route_pages.h"
#include "core/config/feature_module.h"
#include "core/config/locator.h"
#include "core/router/app_routes.h"
#include "feature/home/home_routes.h"
#include "feature/sales/sales_routes.h"

namespace oklavo {
namespace {

// A name that is not in the application's table, so a refusal of it has another cause than a
// duplicate.
constexpr RouteName kStrayRoute{"StrayRoute"};

const QString kHomePage = QStringLiteral("qrc:/Oklavo/Feature/Home/HomeView.qml");

// The routes of the app's table that hold a role, each declared by the
// feature whose module its page lies in.
std::vector<DeclaredRoute> routesWithRoles(RouteRole without = RouteRole::none) {
  std::vector<DeclaredRoute> declared;
  for (const RouteDefinition& route : appRoutes()->routes()) {
    // Leaving one role out lets a case build a table in which nobody holds it. The default leaves
    // out nothing more than the routes without a role.
    if (route.role == RouteRole::none || route.role == without) continue;
    // Splitting qrc:/Oklavo/Feature/Home/HomeView.qml at the slashes gives Home as part 3, hence
    // the module Oklavo.Feature.Home. This keeps the page and its module in agreement for every
    // base route.
    const QString module = QStringLiteral("Oklavo.Feature.") + route.page.section(QLatin1Char('/'), 3, 3);
    declared.push_back({QStringLiteral("owner"), module, route});
  }
  return declared;
}

// Each case breaks a single rule, so the table must report exactly one problem and drop only the
// added route.
TEST(RouteTableTest, RefusesWhatWouldShowTheWrongPageOrNone) {
  // Clashes by name, because the base routes already include the home screen.
  RouteDefinition secondHome = routeShowing(kHomeRoute, kHomePage);
  RouteDefinition withoutPage = routeShowing(kStrayRoute, QString());
  RouteDefinition misspelledPage = routeShowing(kStrayRoute, QStringLiteral("qrc:/Oklavo/Feature/Home/HomeVeiw.qml"));
  RouteDefinition otherModulesPage = routeShowing(kStrayRoute, QStringLiteral("qrc:/Oklavo/Feature/Sales/SalesView.qml"));
  // Has a name of its own and a valid page; only the role set below clashes with HomeRoute.
  RouteDefinition secondHomeRole = routeShowing(kStrayRoute, kHomePage);
  secondHomeRole.role = RouteRole::home;
  RouteDefinition othersRecord = routeShowing(kStrayRoute, kHomePage);
  othersRecord.args = &routeArgsKind<SalesRouteArgs>();
  // Set together with the record, so the declaration agrees with itself and only the ownership of
  // the record is wrong.
  othersRecord.missingArgs = MissingArgs::UseDefaults;
  // Takes a record but says that no arguments are taken.
  RouteDefinition recordWithoutUse = routeTaking<SalesRouteArgs>(MissingArgs::NotTaken, QStringLiteral("qrc:/Oklavo/Feature/Sales/SalesView.qml"));
  RouteDefinition noPathParameter = routeTaking<SalesRouteArgs>(MissingArgs::ReadPathParameter, QStringLiteral("qrc:/Oklavo/Feature/Sales/SalesView.qml"));
  RouteDefinition placeholderWithPage = routeWithoutScreen(kStrayRoute);
  placeholderWithPage.page = kHomePage;
  struct Case {
    RouteDefinition route;
    QString module;
    // The part of the message after the prefix, which the check below adds.
    QString problem;
  };
  const QString home = QStringLiteral("Oklavo.Feature.Home");
  const QString sales = QStringLiteral("Oklavo.Feature.Sales");
  const std::vector<Case> cases = {
      {secondHome, home, QStringLiteral("the route \"HomeRoute\" is declared twice")},
      {routeShowing(RouteName(), kHomePage), home, QStringLiteral("a route without a name")},
      {withoutPage, home, QStringLiteral("the route \"StrayRoute\" has no page")},
      {misspelledPage, home,
       QStringLiteral("the page qrc:/Oklavo/Feature/Home/HomeVeiw.qml of \"StrayRoute\" is no compiled file")},
      {otherModulesPage, home,
       QStringLiteral("the page qrc:/Oklavo/Feature/Sales/SalesView.qml of \"StrayRoute\" is not in the module "
                      "Oklavo.Feature.Home of feature")},
      {secondHomeRole, home, QStringLiteral("the route \"StrayRoute\" takes the role home of \"HomeRoute\"")},
      {othersRecord, home, QStringLiteral("the route \"StrayRoute\" takes SalesRouteArgs, the record of \"SalesRoute\"")},
      {recordWithoutUse, sales,
       QStringLiteral("the route \"SalesRoute\" has arguments that do not match what it does without them")},
      {noPathParameter, sales, QStringLiteral("the route \"SalesRoute\" reads a path parameter its record does not have")},
      {placeholderWithPage, home, QStringLiteral("the route \"StrayRoute\" has a page and says it has none")},
  };
  for (const Case& c : cases) {
    std::vector<DeclaredRoute> declared = routesWithRoles();
    // The base routes fill the roles without a problem, so this is the size the table must have
    // once the added route is refused.
    const size_t sound = declared.size();
    // Added last: in a clash over a name or a role, the earlier route stays and the later one is
    // refused.
    declared.push_back({QStringLiteral("feature"), c.module, c.route});
    const RouteTable table = RouteTable::assemble(declared);
    EXPECT_EQ(table.problems(), QStringList{QStringLiteral("RouteTable: feature refused: ") + c.problem});
    EXPECT_EQ(table.size(), sound) << c.problem.toStdString();
  }
}

// Two rules meet here: a route may declare that it has no screen, and a role without a holder is
// reported without emptying the table.
TEST(RouteTableTest, TakesARouteWithoutScreenAndSaysWhichRoleNoRouteHolds) {
  std::vector<DeclaredRoute> declared = routesWithRoles(RouteRole::newCustomer);
  declared.push_back({QStringLiteral("home"), QStringLiteral("Oklavo.Feature.Home"), routeWithoutScreen(kStrayRoute)});
  const RouteTable table = RouteTable::assemble(declared);
  EXPECT_EQ(table.problems(), QStringList{QStringLiteral("RouteTable: no route has the role newCustomer")});
  ASSERT_TRUE(table.find(kStrayRoute));
  // Asking for an unheld role gives an empty name rather than a failure.
  EXPECT_TRUE(table.routeOf(RouteRole::newCustomer).empty());

  // The router view finds no page for it: it shows the placeholder.
  RoutePages pages;
  pages.show(table);
  EXPECT_TRUE(pages.pageOf(QStringLiteral("StrayRoute")).isEmpty());
  EXPECT_EQ(pages.pageOf(QStringLiteral("HomeRoute")), QUrl(kHomePage));
}

TEST(RouteTableTest, EveryRouteOfTheAppHasAPageOrSaysItHasNone) {
  RoutePages pages;
  pages.show(*appRoutes());
  QStringList withoutScreen;
  for (const RouteDefinition& route : appRoutes()->routes()) {
    // Placeholders are collected by name, while every other route must resolve to the very page it
    // declares.
    if (route.placeholder)
      withoutScreen << route.name();
    else
      EXPECT_EQ(pages.pageOf(route.name()), QUrl(route.page)) << route.name().toStdString();
  }
  withoutScreen.sort();
  // Compared as one string, so a failure prints the names of the routes without a screen; sorting
  // keeps that text independent of table order.
  EXPECT_EQ(withoutScreen.join(QLatin1Char(' ')).toStdString(), "");
}

// A module with registrations at the given places, each naming its place.
class PlacedModule final : public FeatureModule {
 public:
  PlacedModule(QString name, std::vector<RegistryPlace> places, std::vector<QString>* ran)
      : name_(std::move(name)), places_(std::move(places)), ran_(ran) {}
  QString name() const override { return name_; }
  std::vector<ServiceRegistration> services() const override {
    std::vector<ServiceRegistration> out;
    for (const RegistryPlace& place : places_) {
      const QString what = QStringLiteral("%1@%2.%3").arg(name_).arg(place.slot).arg(place.step);
      // The label and the pointer are captured by value, as the registration is run after this
      // call has returned. It records its label and leaves the locator alone.
      out.push_back({place, what, [ran = ran_, what](Locator&) { ran->push_back(what); }});
    }
    return out;
  }

 private:
  QString name_;
  std::vector<RegistryPlace> places_;
  // Not owned: the vector belongs to the test and has to outlive the registrations that write to
  // it.
  std::vector<QString>* ran_;
};

// Places sort by slot first and step second, across all modules and the root's own registrations.
TEST(RegistrationOrderTest, InterleavesTheModulesAtTheirPlacesAndNamesSharedPlaces) {
  std::vector<QString> ran;
  const PlacedModule sales(QStringLiteral("sales"), {{18, 0}, {171, 16}}, &ran);
  const PlacedModule basket(QStringLiteral("basket"), {{99, 0}, {171, 16}}, &ran);
  // This order decides a tie: both modules use 171.16, and sales comes first.
  const FeatureModule* const modules[] = {&sales, &basket};
  std::vector<ServiceRegistration> own;
  // The root registers on both sides of the shared place, at 171.0 and 171.17, so the modules have
  // to land between its own steps.
  for (RegistryPlace place : {RegistryPlace{5, 0}, RegistryPlace{171, 0}, RegistryPlace{171, 17}}) {
    const QString what = QStringLiteral("root@%1.%2").arg(place.slot).arg(place.step);
    own.push_back({place, what, [&ran, what](Locator&) { ran.push_back(what); }});
  }
  QStringList problems;
  // The callbacks need some locator to be called with, but do nothing to it.
  Locator& unused = Locator::instance();
  for (const ServiceRegistration& registration : registrationOrder(std::move(own), modules, &problems))
    registration.add(unused);
  EXPECT_EQ(ran, (std::vector<QString>{"root@5.0", "sales@18.0", "basket@99.0", "root@171.0", "sales@171.16",
                                       "basket@171.16", "root@171.17"}));
  // A shared place is reported, yet neither registration is dropped: both appear in the list
  // above.
  EXPECT_EQ(problems, QStringList{QStringLiteral("Registry: sales@171.16 and basket@171.16 share the place 171.16")});
}

}  // namespace
}  // namespace oklavo
