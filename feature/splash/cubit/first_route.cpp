/*
 * Turns a snapshot of sign-in, till and screen facts into the first route, calling no service, so
 * equal inputs give equal decisions. Missing permissions end the session and a missing user token
 * leads to one of two sign-in routes. Only a user token with permissions gets as far as client
 * type, sales point type and width. The caller does the logging, the navigation and the logout.
 */
#include "feature/splash/public/first_route.h"

#include <cmath>

#include "feature/basket/basket_routes.h"
#include "feature/login/login_routes.h"
#include "feature/point_of_sale_login/point_of_sale_login_routes.h"
#include "feature/pos_waiting/pos_waiting_routes.h"
#include "feature/sales/sales_routes.h"
#include "feature/tables/tables_routes.h"

namespace oklavo {

// Exactly 600 is still narrow and 600.5 is wide; a NaN width counts as narrow.
bool isWideScreen(double logicalWidth) { return !std::isnan(logicalWidth) && logicalWidth > 600; }

QString salesPointTypeLogName(const std::optional<LoginSalesPointType>& type) {
  if (!type) return QStringLiteral("null");
  return *type == LoginSalesPointType::connected ? QStringLiteral("connected") : QStringLiteral("standalone");
}

FirstRouteDecision decideFirstRoute(const FirstRouteInputs& in) {
  // Tested first, so a user token without permissions can't reach a sales screen. The route stays
  // empty here, so a caller must look at `forcedLogout` before it reads `route`.
  if (in.hasUserToken && !in.permissionsLoaded) {
    return {.forcedLogout = true,
            .route = std::nullopt,
            .sessionStarts = false,
            .logLine = QStringLiteral("Oturumda yetki bilgisi yok - oturum temizleniyor")};
  }
  if (!in.hasUserToken) {
    if (in.hasPosToken) {
      return {.forcedLogout = false,
              .route = AppRoute(kLoginRoute),
              .sessionStarts = false,
              .logLine = QStringLiteral("POS Token var ama User Token yok - LoginRoute")};
    }
    return {.forcedLogout = false,
            .route = AppRoute(kPointOfSaleLoginRoute),
            .sessionStarts = false,
            .logLine = QStringLiteral("Hiçbir token yok - PointOfSaleLoginRoute")};
  }

  const bool wide = isWideScreen(in.screenWidth);
  const QString width = QString::number(in.screenWidth);
  const auto salesEntry = [&](AppRoute route) {
    // Restaurant wins over width: at 400 or at 800 the table plan opens.
    return in.isRestaurant ? AppRoute(kTablePlanRoute) : std::move(route);
  };
  FirstRouteDecision out{.forcedLogout = false, .route = std::nullopt, .sessionStarts = true, .logLine = {}};

  if (in.clientType == ClientType::ExternalDevice) {
    const QString type = salesPointTypeLogName(in.salesPointType);
    if (wide) {
      out.route = salesEntry(AppRoute(SalesRouteArgs{}));
      out.logLine = QStringLiteral("ExternalDevice - Tablet/Desktop (width: %1), SalesRoute (salesPointType: %2)")
                        .arg(width, type);
    } else {
      out.route = salesEntry(AppRoute(BasketRouteArgs{}));
      out.logLine =
          QStringLiteral("ExternalDevice - Mobil (width: %1), BasketRoute (salesPointType: %2)").arg(width, type);
    }
    return out;
  }

  // Reached by POS clients only; an external device just logs its sales point type. An unset type
  // falls through and is routed like standalone.
  if (in.salesPointType == LoginSalesPointType::connected) {
    out.route = AppRoute(kPosWaitingRoute);
    out.logLine = QStringLiteral("POS + Connected (1) - PosWaitingRoute (green screen)");
    return out;
  }
  if (wide) {
    out.route = salesEntry(AppRoute(SalesRouteArgs{}));
    out.logLine = QStringLiteral("POS + Standalone/null - Tablet/Desktop (width: %1), SalesRoute").arg(width);
  } else {
    out.route = salesEntry(AppRoute(BasketRouteArgs{}));
    out.logLine = QStringLiteral("POS + Standalone/null - Mobil (width: %1), BasketRoute").arg(width);
  }
  return out;
}

}  // namespace oklavo
