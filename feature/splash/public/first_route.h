#pragma once
// The first screen of a session, decided from the stored session and the
// screen. Pure: the splash gathers the inputs and carries the decision out.
//
// First match wins:
//   user token, permissions not loaded          -> forced logout
//   no user token, till token                   -> LoginRoute
//   no user token, no till token                -> PointOfSaleLoginRoute
//   ExternalDevice, wide / narrow               -> SalesRoute / BasketRoute
//   POS, sales point Connected                  -> PosWaitingRoute
//   POS, Standalone or unknown, wide / narrow   -> SalesRoute / BasketRoute
// A sales or basket target becomes TablePlanRoute for a restaurant; the
// waiting screen of a connected till does not look at the business type.

#include <QString>
#include <optional>

#include "core/config/client_type.h"
#include "core/router/app_routes.h"
#include "core/model/user_data.h"

namespace oklavo {

// Wider than 600 logical pixels; a width that is not a number is narrow.
bool isWideScreen(double logicalWidth);

struct FirstRouteInputs {
  bool hasUserToken = false;
  bool hasPosToken = false;
  bool permissionsLoaded = false;
  ClientType clientType = ClientType::POS;
  std::optional<LoginSalesPointType> salesPointType;
  bool isRestaurant = false;
  double screenWidth = 0;
};

struct FirstRouteDecision {
  // The user session has no permissions: log it out instead of routing.
  bool forcedLogout = false;
  // The stack that replaces the splash (absent for the forced logout).
  std::optional<AppRoute> route;
  // A signed-in session with permissions: its background work starts.
  bool sessionStarts = false;
  // The file-mirror line naming the branch.
  QString logLine;
};

FirstRouteDecision decideFirstRoute(const FirstRouteInputs& inputs);

// "standalone", "connected" or "null", as the log lines write it.
QString salesPointTypeLogName(const std::optional<LoginSalesPointType>& type);

}  // namespace oklavo
