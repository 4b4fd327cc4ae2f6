// The basket reload after the waiting screen: the table's basket when one is
// remembered, else the active one; a failed load is logged and swallowed.

#include <gtest/gtest.h>

#include "feature/link_master/service/master_basket_refresher.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

class MasterBasketRefresherTest : public relay::testworld::RelayLogTest {};

// Each case runs a fresh refresher against recording loaders. The exact list match also proves
// that a failed load by id is not followed by a load of the active basket.
TEST_F(MasterBasketRefresherTest, ReloadsTheTablesBasketOrTheActiveOneAndNeverFails) {
  const struct {
    const char* name;
    // Feeds both table callbacks, so they can't disagree.
    std::optional<QString> tableBasket;
    bool fails;
    QStringList loads;
  } cases[] = {
      {"table", QStringLiteral("basket-7"), false, {QStringLiteral("byId basket-7")}},
      {"no table", std::nullopt, false, {QStringLiteral("active")}},
      {"table, failing", QStringLiteral("basket-8"), true, {QStringLiteral("byId basket-8")}},
      {"no table, failing", std::nullopt, true, {QStringLiteral("active")}},
  };
  // Running total, since the log lasts for the whole test: the cases expect 0, 0, 1 and 2 lines.
  int failures = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList loads;
    MasterBasketRefresher refresher;
    refresher.hasTableBasket = [&] { return c.tableBasket.has_value(); };
    refresher.tableBasketId = [&] { return c.tableBasket; };
    // The captures live in the closure, not in the coroutine frame, so the refresher must outlive
    // the task.
    refresher.loadById = [&loads, fails = c.fails](QString id) -> QCoro::Task<void> {
      loads << QStringLiteral("byId ") + id;
      // Thrown inside a coroutine, this surfaces where the task is awaited, not at the call.
      if (fails) throw std::runtime_error("basket 404");
      co_return;
    };
    refresher.loadActive = [&loads, fails = c.fails]() -> QCoro::Task<void> {
      loads << QStringLiteral("active");
      if (fails) throw std::runtime_error("basket 404");
      co_return;
    };
    EXPECT_NO_THROW(awaitTask(refresher.refresh()));
    EXPECT_EQ(loads, c.loads);
    if (c.fails) ++failures;
    EXPECT_EQ(logText().count(QStringLiteral("MasterBasketRefresher: sepet yenilenemedi: basket 404")), failures);
  }
}

}  // namespace
}  // namespace oklavo
