/*
 * Polls the till's state through replaceable source functions and moves the router onto or off the
 * waiting screen. Each tick runs evaluate, which gathers the top route, the connected ids and the
 * sales-point type, hands them to the pure decideMasterWaiting and carries out the answer. The
 * gate does not remember having pushed the screen: it reads the route afresh, so a navigation that
 * did not take effect is decided again a second later. The last decision, the not-ready flag and
 * the attempt count carried between ticks serve the log.
 */
#include "feature/link_master/widget/master_waiting_gate.h"

#include <array>

#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/router/app_router.h"
#include "core/till_link/master/local_network_master_runtime.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "feature/basket/basket_routes.h"
#include "feature/basket/public/basket_engine.h"
#include "feature/link_master/service/master_basket_refresher.h"
#include "core/till_link/master/linked_till_log_text.h"
#include "feature/login/login_routes.h"
#include "feature/point_of_sale_login/point_of_sale_login_routes.h"
#include "feature/pos_waiting/pos_waiting_routes.h"
#include "feature/sales/sales_routes.h"
#include "feature/splash/splash_routes.h"
#include "feature/tables/tables_routes.h"

namespace oklavo {

namespace {

constexpr std::array kGateSalesEntryRoutes{kBasketRoute, kSalesRoute};
// On these pages no push happens, however many tills are connected. An exit is not held back by
// this set.
constexpr std::array kGateUnauthenticatedRoutes{kSplashRoute, kLoginRoute, kPointOfSaleLoginRoute};

// The route of that name in the set; an empty name when it holds none.
template <std::size_t N>
RouteName gateRouteOf(const std::array<RouteName, N>& set, const QString& name) {
  // An unknown name ends in an empty RouteName, so callers use the result both as a lookup and,
  // through empty(), as a membership test.
  for (const RouteName& route : set) {
    if (route.text() == name) return route;
  }
  return RouteName();
}


}  // namespace

QString masterWaitingActionName(MasterWaitingAction action) {
  switch (action) {
    case MasterWaitingAction::push:
      return QStringLiteral("push");
    case MasterWaitingAction::exit:
      return QStringLiteral("exit");
    case MasterWaitingAction::none:
      break;
  }
  return QStringLiteral("none");
}

// The two moves exclude each other, as one needs a connected till and the other none. With 2 tills
// on a sales page the answer is push; with 2 on the waiting screen it is none, which keeps the
// next tick from pushing a second copy. With 0 tills on the waiting screen it is exit, or none on
// a compact sales point.
MasterWaitingAction decideMasterWaiting(int connectedSlaves, bool onWaitingScreen, bool unauthenticatedRoute,
                                        bool compactSalesPoint) {
  if (connectedSlaves > 0 && !onWaitingScreen && !unauthenticatedRoute) return MasterWaitingAction::push;
  if (connectedSlaves == 0 && onWaitingScreen && !compactSalesPoint) return MasterWaitingAction::exit;
  return MasterWaitingAction::none;
}

// Attempts 1, 2, 3, 30, 60 and so on are logged, so at one tick a second an exit that keeps
// failing writes about two lines a minute.
bool masterWaitingExitLogged(int attempt) { return attempt <= 3 || attempt % 30 == 0; }

// Each function looks its service up when called, so one registered after the gate was built is
// found on the next tick.
MasterWaitingGateSources MasterWaitingGateSources::registry() {
  MasterWaitingGateSources s;
  s.router = [] { return registeredOrNull<AppRouter>(); };
  s.runtimeRegistered = [] { return Locator::instance().isRegistered<LocalNetworkMasterRuntime>(); };
  s.connectedSlaves = [] {
    // The local shared_ptr keeps the server alive during the call. No server gives an empty list,
    // which counts as zero tills and so allows an exit.
    const std::shared_ptr<LocalMasterServer> server = LocalNetworkMasterRuntime::activeServer();
    return server ? server->connectedDeviceIds() : QStringList();
  };
  s.compactSalesPoint = [] {
    const auto tokens = registeredOrNull<TokenCache>();
    // Without a token cache the till counts as not compact, so the exit is not held back.
    return tokens && tokens->salesPointTypeResolved() == SalesPointType::compact;
  };
  s.restaurant = [] {
    const auto module = registeredOrNull<SalesPointModuleCubit>();
    return module && module->isRestaurant();
  };
  s.refreshBasket = [] {
    const auto basket = registeredOrNull<BasketCubit>();
    if (basket) unawaited(MasterBasketRefresher::forCubit(basket).refresh());
  };
  return s;
}

MasterWaitingGateModel::MasterWaitingGateModel(QObject* parent) : QObject(parent), timers_(&defaultTimers()) {}

MasterWaitingGateModel::~MasterWaitingGateModel() = default;

void MasterWaitingGateModel::setScreenWidth(double width) {
  // The new width is used at the next exit that replaces the stack; a page already shown is not
  // moved.
  if (width == screenWidth_) return;
  screenWidth_ = width;
  Q_EMIT screenWidthChanged();
}

void MasterWaitingGateModel::start() {
  // A second start while the timer runs does nothing, so there is one timer and one start line.
  if (tick_.isActive()) return;
  ProjectLogger::info(QStringLiteral("MasterWaitingGate: baslatildi"));
  tick_ = timers_->repeating(kTickMs, [this] { tick(); });
}

void MasterWaitingGateModel::stop() { tick_.cancel(); }

void MasterWaitingGateModel::tick() {
  // Catching here keeps a throwing source from reaching the event loop through the timer callback.
  // A direct call of evaluate lets the exception through to its caller.
  try {
    evaluate();
  } catch (const std::exception& e) {
    ProjectLogger::error(QStringLiteral("MasterWaitingGate: hata %1 %2")
                             .arg(demangledTypeName(typeid(e)), ProjectLogger::scrub(QString::fromUtf8(e.what()))));
  }
}

void MasterWaitingGateModel::evaluate() {
  const std::shared_ptr<AppRouter> router = sources_.router ? sources_.router() : nullptr;
  const bool runtime = sources_.runtimeRegistered && sources_.runtimeRegistered();
  // The flag limits this to one line per not-ready spell; it is cleared once both services are
  // there, so a later spell is logged again.
  if (!router || !runtime) {
    if (!notReadyLogged_) {
      notReadyLogged_ = true;
      ProjectLogger::info(QStringLiteral("MasterWaitingGate: router/runtime kayitli degil"));
    }
    return;
  }
  notReadyLogged_ = false;

  const QString route = router->topRouteName();
  QStringList connected = sources_.connectedSlaves ? sources_.connectedSlaves() : QStringList();
  // Sorted so that the same tills listed in another order give the same decision text and no new
  // log line.
  connected.sort();
  const bool onWaitingScreen = route == kPosWaitingRoute.text();
  const bool unauthenticated = !gateRouteOf(kGateUnauthenticatedRoutes, route).empty();
  const bool compact = sources_.compactSalesPoint && sources_.compactSalesPoint();
  const MasterWaitingAction action =
      decideMasterWaiting(int(connected.size()), onWaitingScreen, unauthenticated, compact);

  const QString ids = linkedTillIdsLogText(connected);
  const QString stack = router->stackNames().join(QLatin1Char('>'));
  // The stack is part of the compared text, so a change beneath the top page is logged even when
  // the action stays the same.
  const QString decision = QStringList{route, ids, masterWaitingActionName(action), stack}.join(QLatin1Char('|'));
  if (decision != lastDecision_) {
    lastDecision_ = decision;
    ProjectLogger::info(QStringLiteral("MasterWaitingGate: rota=%1 bagli=%2 ekranda=%3 karar=%4 yigin=%5")
                            .arg(route, ids, boolText(onWaitingScreen), masterWaitingActionName(action), stack));
  }

  // The count covers exits in unbroken succession. Any other decision resets it, so the next exit
  // has its first three attempts logged again.
  if (action != MasterWaitingAction::exit) exitAttempts_ = 0;
  switch (action) {
    case MasterWaitingAction::push:
      pushUnawaited(router, AppRoute(kPosWaitingRoute));
      break;
    case MasterWaitingAction::exit:
      leaveWaitingScreen(router);
      break;
    case MasterWaitingAction::none:
      break;
  }
}

void MasterWaitingGateModel::leaveWaitingScreen(const std::shared_ptr<AppRouter>& router) {
  const int attempt = ++exitAttempts_;
  const bool logged = masterWaitingExitLogged(attempt);
  const QStringList names = router->stackNames();
  // A lone waiting screen has nothing beneath it to return to, so it is replaced further down
  // instead of popped.
  if (names.size() > 1) {
    RouteName entry;
    // Takes the first stack name that is a sales entry: for table plan, basket, waiting screen the
    // target is the basket, as the table plan is not in the set.
    for (const QString& name : names) {
      entry = gateRouteOf(kGateSalesEntryRoutes, name);
      if (!entry.empty()) break;
    }
    if (!entry.empty()) {
      if (logged) {
        ProjectLogger::info(
            QStringLiteral("MasterWaitingGate: cikis deneme=%1 yontem=popUntil hedef=%2").arg(attempt).arg(entry.text()));
      }
      router->popUntil(entry);
    } else {
      // Without a sales entry in the stack, one page is popped. If the waiting screen is still on
      // top afterwards, the next tick tries again.
      const bool popped = router->canPop() && router->pop();
      if (logged) {
        ProjectLogger::info(QStringLiteral("MasterWaitingGate: cikis deneme=%1 yontem=maybePop sonuc=%2 yigin=%3")
                                .arg(attempt)
                                .arg(boolText(popped), router->stackNames().join(QLatin1Char('>'))));
      }
    }
    // Runs after each attempt, also when nothing was popped.
    if (sources_.refreshBasket) sources_.refreshBasket();
    return;
  }
  const RouteName entry = salesEntryRoute();
  if (logged) {
    ProjectLogger::info(
        QStringLiteral("MasterWaitingGate: cikis deneme=%1 yontem=replaceAll hedef=%2").arg(attempt).arg(entry.text()));
  }
  router->replaceAll({AppRoute(entry)});
  if (sources_.refreshBasket) sources_.refreshBasket();
}

// Restaurant wins over width. Otherwise 601 gives the sales screen and 600 the basket; the initial
// width of 0 also gives the basket until the view sets one.
RouteName MasterWaitingGateModel::salesEntryRoute() const {
  if (sources_.restaurant && sources_.restaurant()) return kTablePlanRoute;
  if (screenWidth_ > 600) return kSalesRoute;
  return kBasketRoute;
}

}  // namespace oklavo

#include "moc_master_waiting_gate.cpp"
