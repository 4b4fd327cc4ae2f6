/*
 * Pins down decideFirstRoute, which takes plain session inputs and returns a route or a forced
 * logout, whether the session starts, and a log line. The table test passes each row's inputs
 * through it and compares the route by name only. The second test covers what the table leaves
 * open: the route arguments and the exact log text. No cubit, router or clock is involved, so the
 * rows do not depend on their order.
 */
#include "feature/splash/public/first_route.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "feature/basket/basket_routes.h"
#include "feature/login/login_routes.h"
#include "feature/point_of_sale_login/point_of_sale_login_routes.h"
#include "feature/pos_waiting/pos_waiting_routes.h"
#include "feature/sales/sales_routes.h"
#include "feature/tables/tables_routes.h"

namespace oklavo {
namespace {

constexpr auto POS = ClientType::POS;
constexpr auto External = ClientType::ExternalDevice;
constexpr auto Connected = LoginSalesPointType::connected;
constexpr auto Standalone = LoginSalesPointType::standalone;
constexpr std::nullopt_t NoType = std::nullopt;

// One table row. The name is attached to each expectation, so a failure tells which row broke
// while the remaining rows still run.
struct Case {
  const char* name;
  FirstRouteInputs in;
  std::optional<RouteName> route;  // none: forced logout
  bool sessionStarts;
};

// Fixes both tokens and the permissions as present, so rows built with it differ only in what
// picks the screen. Rows about a missing token or missing permissions spell out their inputs
// instead.
FirstRouteInputs signedIn(ClientType client, std::optional<LoginSalesPointType> type, double width,
                          bool restaurant = false) {
  return {.hasUserToken = true,
          .hasPosToken = true,
          .permissionsLoaded = true,
          .clientType = client,
          .salesPointType = type,
          .isRestaurant = restaurant,
          .screenWidth = width};
}

TEST(FirstRouteTest, DecisionTable) {
  // Ordered comparisons with NaN are false, so a check for "wider than 600" puts NaN on the narrow
  // side, with the basket. Turned round to "600 or less", the same check would send NaN to sales
  // and fail its row.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases{
      {"user token without permissions",
       {.hasUserToken = true, .hasPosToken = true, .permissionsLoaded = false, .clientType = POS,
        .salesPointType = Connected, .isRestaurant = false, .screenWidth = 1000},
       std::nullopt, false},
      {"till token only",
       {.hasUserToken = false, .hasPosToken = true, .permissionsLoaded = true, .clientType = POS,
        .salesPointType = NoType, .isRestaurant = true, .screenWidth = 1000},
       kLoginRoute, false},
      {"no tokens",
       {.hasUserToken = false, .hasPosToken = false, .permissionsLoaded = false, .clientType = External,
        .salesPointType = NoType, .isRestaurant = false, .screenWidth = 1000},
       kPointOfSaleLoginRoute, false},
      {"external, 601 wide", signedIn(External, NoType, 601), kSalesRoute, true},
      {"external, 600 wide", signedIn(External, NoType, 600), kBasketRoute, true},
      {"external, width not a number", signedIn(External, NoType, nan), kBasketRoute, true},
      {"external never waits, even connected", signedIn(External, Connected, 1000), kSalesRoute, true},
      {"external restaurant, wide", signedIn(External, Connected, 1000, true), kTablePlanRoute, true},
      {"external restaurant, narrow", signedIn(External, NoType, 320, true), kTablePlanRoute, true},
      {"POS connected", signedIn(POS, Connected, 320), kPosWaitingRoute, true},
      {"POS connected restaurant", signedIn(POS, Connected, 1000, true), kPosWaitingRoute, true},
      {"POS standalone, wide", signedIn(POS, Standalone, 1280), kSalesRoute, true},
      {"POS unknown type, narrow", signedIn(POS, NoType, 600), kBasketRoute, true},
      {"POS standalone restaurant", signedIn(POS, Standalone, 1280, true), kTablePlanRoute, true},
      {"POS restaurant, narrow", signedIn(POS, NoType, 400, true), kTablePlanRoute, true},
  };
  for (const Case& c : cases) {
    const FirstRouteDecision decision = decideFirstRoute(c.in);
    // No route and a forced logout must go together: the flag is set exactly when the row names no
    // route.
    EXPECT_EQ(decision.forcedLogout, !c.route.has_value()) << c.name;
    EXPECT_EQ(decision.route ? std::optional(decision.route->route()) : std::nullopt, c.route) << c.name;
    EXPECT_EQ(decision.sessionStarts, c.sessionStarts) << c.name;
    EXPECT_FALSE(decision.logLine.isEmpty()) << c.name;
  }
}

TEST(FirstRouteTest, SalesTargetsCarryDefaultArgumentsAndTheLogLineNamesTheBranch) {
  const FirstRouteDecision sales = decideFirstRoute(signedIn(External, Standalone, 601));
  // Compares the whole AppRoute, so wrong arguments fail here even when the route name is right.
  EXPECT_EQ(*sales.route, AppRoute(SalesRouteArgs{}));
  EXPECT_EQ(sales.logLine,
            QStringLiteral("ExternalDevice - Tablet/Desktop (width: 601), SalesRoute (salesPointType: standalone)"));
  const FirstRouteDecision basket = decideFirstRoute(signedIn(POS, NoType, 360));
  EXPECT_EQ(*basket.route, AppRoute(BasketRouteArgs{}));
  EXPECT_EQ(basket.logLine, QStringLiteral("POS + Standalone/null - Mobil (width: 360), BasketRoute"));
  // This branch logs no width, since a connected POS waits at 320 and at 1000 alike.
  EXPECT_EQ(decideFirstRoute(signedIn(POS, Connected, 360)).logLine,
            QStringLiteral("POS + Connected (1) - PosWaitingRoute (green screen)"));
}

}  // namespace
}  // namespace oklavo
