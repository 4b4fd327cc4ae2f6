#include "feature/sales/util/sales_navigation.h"

#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/utils/unawaited.h"
#include "feature/home/home_routes.h"
#include "feature/sales/public/sales_table_links.h"
#include "feature/tables/tables_routes.h"

namespace oklavo {

namespace {

template <typename T>
std::shared_ptr<T> link() {
  Locator& r = Locator::instance();
  return r.isRegistered<T>() ? r.get<T>() : nullptr;
}

// Clears a running flag however the routine ends.
struct Running {
  bool& flag;
  explicit Running(bool& f) : flag(f) { flag = true; }
  ~Running() { flag = false; }
};

// A route's task finishes only when the route leaves the stack: start it and
// go on.
void startNavigation(QCoro::Task<QVariant> navigation) {
  unawaited([](QCoro::Task<QVariant> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(navigation)));
}

void refreshPlanInBackground() {
  if (auto plan = link<TablePlanLink>()) unawaited(plan->refresh());
}

}  // namespace

QCoro::Task<void> SalesNavigation::leaveSalesScreen(AppRouter& router) {
  if (leaving_) co_return;
  Running running(leaving_);
  auto table = link<SalesTableContext>();
  if (!table || !table->tableModeTableId()) {
    startNavigation(router.replace(kHomeRoute));
    co_return;
  }
  if (router.canPop()) {
    router.pop();
  } else {
    router.replaceAll({kHomeRoute, kTablePlanRoute});
    refreshPlanInBackground();
  }
  co_await table->exitTableMode();
  if (auto session = link<TableSessionLink>()) session->clear();
}

QCoro::Task<void> SalesNavigation::returnToTablePlanAfterPaymentComplete(AppRouter& router) {
  if (returning_) co_return;
  Running running(returning_);
  auto table = link<SalesTableContext>();
  if (table) {
    if (auto tableId = table->tableModeTableId()) {
      if (auto closed = link<RecentlyClosedTablesLink>()) closed->markClosed(*tableId);
    }
    co_await table->exitTableMode();
  }
  if (auto session = link<TableSessionLink>()) session->clear();
  router.replaceAll({kHomeRoute, kTablePlanRoute});
  if (auto plan = link<TablePlanLink>()) co_await plan->refresh();
}

}  // namespace oklavo
