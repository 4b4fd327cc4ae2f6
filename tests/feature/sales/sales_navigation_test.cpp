/*
 * Checks what leaving the sales screen and returning after a payment do to the route stack and the
 * table links, and when a failed catalogue load is tried again. The fixture swaps four registry
 * entries for fakes that write to one shared step list, so the order of calls can be compared
 * across different links. The navigation tests call SalesNavigation and compare the router's
 * stack, that list or both. The recovery test uses the plain SalesTest instead, with triggers it
 * fires by hand and refusals scripted on the simulated back-end.
 */
#include "core/model/business_type.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/router/app_router.h"
#include "feature/home/home_routes.h"
#include "feature/sales/cubit/sales_error_recovery.h"
#include "feature/sales/public/sales_table_links.h"
#include "feature/sales/util/sales_navigation.h"
#include "feature/tables/tables_routes.h"
#include "tests/feature/sales/sales_fixture.h"

namespace oklavo::sales_test {
namespace {

struct Log {
  QStringList steps;
};

// Stands in for table mode; an empty tableId means the till is outside it. Setting exitGate holds
// an exit half-way: "exit" is already logged but the id stays set until the gate completes.
class FakeTable : public SalesTableContext {
 public:
  explicit FakeTable(std::shared_ptr<Log> log) : log(std::move(log)) {}
  std::optional<QString> tableId;
  std::shared_ptr<Completer<bool>> exitGate;
  std::shared_ptr<Log> log;
  std::optional<QString> tableModeTableId() const override { return tableId; }
  QCoro::Task<void> exitTableMode() override {
    log->steps << QStringLiteral("exit");
    if (exitGate) co_await exitGate->task();
    tableId.reset();
  }
};

class FakeSession : public TableSessionLink {
 public:
  explicit FakeSession(std::shared_ptr<Log> log) : log(std::move(log)) {}
  std::shared_ptr<Log> log;
  void clear() override { log->steps << QStringLiteral("clearSession"); }
};

class FakePlan : public TablePlanLink {
 public:
  explicit FakePlan(std::shared_ptr<Log> log) : log(std::move(log)) {}
  std::shared_ptr<Log> log;
  QCoro::Task<void> refresh() override {
    log->steps << QStringLiteral("refreshPlan");
    co_return;
  }
};

class FakeClosed : public RecentlyClosedTablesLink {
 public:
  explicit FakeClosed(std::shared_ptr<Log> log) : log(std::move(log)) {}
  std::shared_ptr<Log> log;
  void markClosed(const QString& id) override { log->steps << QStringLiteral("closed ") + id; }
};

class SalesNavigationTest : public SalesTest {
 protected:
  void SetUp() override {
    SalesTest::SetUp();
    registered<SalesPointModuleCubit>()->setBusinessType(BusinessType::restaurant);
    Locator& l = Locator::instance();
    // The base SetUp has already filled the registry, so the entry is taken out before the fake is
    // registered under the same type.
    l.unregister<SalesTableContext>();
    table = std::make_shared<FakeTable>(log);
    // Hands out the fixture's own object, so a tableId or exitGate set later by a test is what the
    // navigation code sees.
    l.registerSingleton<SalesTableContext>([t = table] { return t; });
    // The restaurant's own links give way to the recording fakes.
    l.unregister<TableSessionLink>();
    l.unregister<TablePlanLink>();
    l.unregister<RecentlyClosedTablesLink>();
    l.registerSingleton<TableSessionLink>([this] { return std::make_shared<FakeSession>(log); });
    l.registerSingleton<TablePlanLink>([this] { return std::make_shared<FakePlan>(log); });
    l.registerSingleton<RecentlyClosedTablesLink>([this] { return std::make_shared<FakeClosed>(log); });
  }

  // Initialised with the fixture, so it exists before SetUp passes it to the fakes.
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<FakeTable> table;
};

TEST_F(SalesNavigationTest, LeavingOutsideTableModeShowsHomeAndTouchesNoTable) {
  router->replaceAll({kHomeRoute, kTablePlanRoute});
  awaitTask(SalesNavigation::leaveSalesScreen(*router));
  drainEvents();
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "HomeRoute"}));
  EXPECT_TRUE(log->steps.isEmpty());
  EXPECT_FALSE(SalesNavigation::isLeaving());
}

// Covers both ways out of a table. With the plan under the current route, leaving pops back; with
// home alone on the stack, the plan is refreshed and put on top.
TEST_F(SalesNavigationTest, LeavingATableGoesBackOrToThePlanAndEndsTheTable) {
  table->tableId = QStringLiteral("masa-4");
  router->replaceAll({kHomeRoute, kTablePlanRoute});
  awaitTask(SalesNavigation::leaveSalesScreen(*router));
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute"}));
  EXPECT_EQ(log->steps, (QStringList{"exit", "clearSession"}));  // going back refreshes no plan

  log->steps.clear();
  // The first exit reset the id, so without this the second call would run outside table mode.
  table->tableId = QStringLiteral("masa-4");
  awaitTask(SalesNavigation::leaveSalesScreen(*router));
  drainEvents();
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "TablePlanRoute"}));
  EXPECT_EQ(log->steps, (QStringList{"refreshPlan", "exit", "clearSession"}));
}

TEST_F(SalesNavigationTest, ASecondBackTapWhileLeavingDoesNothing) {
  table->tableId = QStringLiteral("masa-1");
  table->exitGate = std::make_shared<Completer<bool>>();
  // Kept unawaited: the task runs as far as the closed gate and stays there, which leaves the
  // first call in progress for the checks below.
  auto first = SalesNavigation::leaveSalesScreen(*router);
  EXPECT_TRUE(SalesNavigation::isLeaving());
  awaitTask(SalesNavigation::leaveSalesScreen(*router));  // returns at once
  EXPECT_EQ(log->steps.count(QStringLiteral("exit")), 1);
  table->exitGate->complete(true);
  awaitTask(std::move(first));
  EXPECT_FALSE(SalesNavigation::isLeaving());
}

TEST_F(SalesNavigationTest, ReturningToThePlanAfterPayment) {
  table->tableId = QStringLiteral("masa-7");
  awaitTask(SalesNavigation::returnToTablePlanAfterPaymentComplete(*router));
  // The table is marked closed before the exit, because exiting resets the id that the mark needs.
  // Here the plan is refreshed last, whereas leaving without a payment refreshes it first.
  EXPECT_EQ(log->steps, (QStringList{"closed masa-7", "exit", "clearSession", "refreshPlan"}));
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "TablePlanRoute"}));

  log->steps.clear();  // outside table mode no table is marked closed
  // The exit, the session clearing and the refresh still run without a table; just the closed mark
  // is left out.
  awaitTask(SalesNavigation::returnToTablePlanAfterPaymentComplete(*router));
  EXPECT_EQ(log->steps, (QStringList{"exit", "clearSession", "refreshPlan"}));
}

TEST_F(SalesTest, RecoveryReloadsOnceFromTheErrorStateOnly) {
  auto network = std::make_shared<SalesRecoveryTriggerHub>();
  auto link = std::make_shared<SalesRecoveryTriggerHub>();
  auto channel = std::make_shared<SalesRecoveryTriggerHub>();
  Locator::instance().unregister<SalesRecoveryTriggers>();
  // The hubs are captured by shared pointer, so firing them in the test reaches the recovery. This
  // must be registered before forCubit.
  Locator::instance().registerSingleton<SalesRecoveryTriggers>([=] {
    return std::make_shared<SalesRecoveryTriggers>(SalesRecoveryTriggers{{network, link, channel}});
  });
  auto cubit = registered<SalesCubit>();
  awaitTask(cubit->loadProductsByCategory());
  auto recovery = SalesErrorRecovery::forCubit(cubit);
  network->fire();  // loaded: no reload
  EXPECT_FALSE(recovery->isReloading());

  server.script(kListing, ScriptedReply::respond(SimResponse::refusal("Error.Failed", 500, "Sunucu meşgul")));
  // The load may throw besides setting the error state; the state is what matters here and is
  // asserted next.
  try {
    awaitTask(cubit->loadProductsByCategory({.forceReload = true}));
  } catch (const std::exception&) {
  }
  ASSERT_TRUE(cubit->state().isError());
  // Earlier loads are already in the server's count, so the reload is measured as a difference.
  const auto before = server.requestsTo(kListing).size();
  // All three fire before the event loop runs again, so the later two meet a reload in progress
  // and must not add a request.
  network->fire();
  link->fire();
  channel->fire();
  EXPECT_TRUE(recovery->isReloading());
  ASSERT_TRUE(waitUntil([&] { return !recovery->isReloading(); }));
  EXPECT_EQ(server.requestsTo(kListing).size(), before + 1);
  EXPECT_TRUE(cubit->state().isLoaded());

  // After dispose a trigger must do nothing, even though the cubit is put back into the error
  // state that made it reload before.
  recovery->dispose();
  server.script(kListing, ScriptedReply::respond(SimResponse::refusal("Error.Failed", 400, "x")));
  awaitTask(cubit->loadProductsByCategory({.forceReload = true}));
  ASSERT_TRUE(cubit->state().isError());
  network->fire();
  EXPECT_FALSE(recovery->isReloading());
}

}  // namespace
}  // namespace oklavo::sales_test
