// Pulling the table plan or the reservations list down, through their view
// models over the registry of a signed-in till against the simulated
// restaurant: the refresh indicator stays from the pull until the refresh
// it started has ended, also when that fails, and a second pull meanwhile
// asks the back-end nothing more.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "feature/tables/cubit/table_plan_cubit.h"
#include "feature/tables/view/reservation_view_models.h"
#include "feature/tables/view/table_plan_view_model.h"
#include "tests/feature/tables/restaurant_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

// One screen as its pull-to-refresh sees it.
struct PulledScreen {
  const char* name;
  QString path;  // what its refresh asks the back-end
  std::function<std::unique_ptr<QObject>()> open;  // made and loaded
};

class PullRefreshTest : public testing::RestaurantSessionTest {
 protected:
  static std::vector<PulledScreen> screens() {
    return {
        {"table plan", QStringLiteral("/App/TablePlan/GetTablePlan"),
         [] {
           auto vm = std::make_unique<TablePlanViewModel>();
           vm->load();
           EXPECT_TRUE(waitUntil([&] { return vm->kind() == QStringLiteral("loaded"); }, 10s));
           return std::unique_ptr<QObject>(std::move(vm));
         }},
        {"reservations", QStringLiteral("/App/Reservations/ListReservations"),
         [] {
           auto vm = std::make_unique<ReservationsViewModel>();
           awaitTask(vm->loadInitial());
           EXPECT_EQ(vm->kind(), QStringLiteral("loaded"));
           return std::unique_ptr<QObject>(std::move(vm));
         }},
    };
  }
  static bool pulling(QObject* vm) { return vm->property("pullRefreshing").toBool(); }
  static void pull(QObject* vm) { QMetaObject::invokeMethod(vm, "pullRefresh"); }
  static void tapRefresh(QObject* vm) { QMetaObject::invokeMethod(vm, "refresh"); }
};

TEST_F(PullRefreshTest, TheIndicatorStaysUntilThePulledRefreshEnds) {
  for (const PulledScreen& screen : screens()) {
    SCOPED_TRACE(screen.name);
    std::unique_ptr<QObject> vm = screen.open();
    ASSERT_FALSE(pulling(vm.get()));
    const std::size_t before = server.requestsTo(screen.path).size();

    server.script(screen.path, sim::ScriptedReply::held());
    pull(vm.get());
    EXPECT_TRUE(pulling(vm.get()));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount(screen.path) == 1; }, 10s));
    // A second pull while the first runs asks nothing; the refresh button
    // is no pull: its refresh goes out and leaves the indicator alone.
    pull(vm.get());
    tapRefresh(vm.get());
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(screen.path).size() == before + 2; }, 10s));
    EXPECT_TRUE(pulling(vm.get()));

    QSignalSpy changes(vm.get(), SIGNAL(pullRefreshingChanged()));
    EXPECT_EQ(server.release(screen.path), 1u);
    ASSERT_TRUE(waitUntil([&] { return !pulling(vm.get()); }, 10s));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(server.requestsTo(screen.path).size(), before + 2);

    // A refused refresh ends the pull too.
    server.script(screen.path, sim::ScriptedReply::respond(
                                   sim::SimResponse::refusal(QStringLiteral("Error.Unavailable"), 400, QStringLiteral("Geçici hata"))));
    pull(vm.get());
    EXPECT_TRUE(pulling(vm.get()));
    ASSERT_TRUE(waitUntil([&] { return !pulling(vm.get()); }, 10s));
    EXPECT_EQ(server.requestsTo(screen.path).size(), before + 3);
  }
}

TEST_F(PullRefreshTest, AScreenClosedDuringThePullIsLeftAlone) {
  for (const PulledScreen& screen : screens()) {
    SCOPED_TRACE(screen.name);
    std::unique_ptr<QObject> vm = screen.open();
    server.script(screen.path, sim::ScriptedReply::held());
    pull(vm.get());
    ASSERT_TRUE(waitUntil([&] { return server.heldCount(screen.path) == 1; }, 10s));
    vm.reset();
    EXPECT_EQ(server.release(screen.path), 1u);
    testing::drainEvents();
  }
}

}  // namespace
}  // namespace oklavo
