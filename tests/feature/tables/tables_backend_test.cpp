// The table plan and table sessions against the simulated back-end over
// loopback, through the state holders and ports the registry builds: open a
// table, move and merge bills, close a table, and the refusals a real
// back-end gives (a table another till took, a closed session, a sales
// point without a table template).

#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "feature/basket/public/table_session_ops.h"
#include "feature/sales/public/sales_table_links.h"
#include "feature/tables/cubit/table_plan_cubit.h"
#include "feature/tables/cubit/table_session_cubit.h"
#include "feature/tables/service/table_plan_service.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/table_endpoints.h"
#include "tests/feature/tables/restaurant_session.h"

namespace oklavo {
namespace {

using testing::awaitTask;

class TablesBackendTest : public testing::RestaurantSessionTest {
 protected:

  static std::shared_ptr<TablePlanCubit> planCubit() { return Locator::instance().get<TablePlanCubit>(); }
  static std::shared_ptr<TableSessionCubit> sessionCubit() { return Locator::instance().get<TableSessionCubit>(); }

  // A table of the loaded plan by id.
  static TablePlanTable planTable(const QString& id) {
    for (const TablePlanLocation& location : planCubit()->loaded()->locations) {
      for (const TablePlanTable& t : location.tables) {
        if (t.id == id) return t;
      }
    }
    ADD_FAILURE() << "no table " << id.toStdString();
    return {};
  }

  // Opens a table the way a tap does and enters its session.
  OpenTableSessionResult openAndEnter(const QString& tableId, int guests) {
    const OpenTableSessionResult opened = awaitTask(planCubit()->openTable(guests, tableId));
    EXPECT_TRUE(opened.basketId.has_value());
    TablePlanTable copy = planTable(tableId);
    copy.guests = guests;
    copy.sessionId = opened.sessionId;
    copy.basketId = opened.basketId;
    sessionCubit()->enter(QStringLiteral("loc-salon"), QStringLiteral("Salon"), planCubit()->loaded()->rules, copy);
    return opened;
  }

  void addToBill(const QString& basketId, int productIndex, double quantity) {
    sim::SimBasket* bill = book->find(basketId);
    ASSERT_NE(bill, nullptr);
    ASSERT_FALSE(book->addLine(*bill, book->catalogue().at(productIndex), quantity, true).has_value());
  }

};

TEST_F(TablesBackendTest, ThePlanComesFromTheRestaurantsLiveState) {
  awaitTask(planCubit()->load());
  const TablePlanLoaded* loaded = planCubit()->loaded();
  ASSERT_NE(loaded, nullptr) << toString(planCubit()->state()).toStdString();
  ASSERT_EQ(loaded->locations.size(), 3u);
  EXPECT_EQ(loaded->locations[1].name, QStringLiteral("Bahçe"));
  EXPECT_EQ(loaded->visibleTables().size(), 40u);
  EXPECT_TRUE(loaded->rules.askGuests);
  EXPECT_EQ(loaded->summary->openTableCount, 0);

  const auto opened = openAndEnter(QStringLiteral("salon-01"), 3);
  addToBill(opened.basketId.value_or(QString()), 0, 2);  // 2 x 10.00
  awaitTask(planCubit()->refresh());
  const TablePlanTable busy = planTable(QStringLiteral("salon-01"));
  EXPECT_EQ(busy.status, TableStatus::occupied);
  EXPECT_EQ(busy.guests, 3);
  EXPECT_EQ(busy.total, 20.0);
  EXPECT_EQ(planCubit()->loaded()->summary->openTableCount, 1);

  // The registry's ports show the same session and plan to the bill views.
  auto ops = Locator::instance().get<TableSessionOps>();
  EXPECT_EQ(ops->session().tableId, QStringLiteral("salon-01"));
  EXPECT_EQ(ops->session().guests, 3);
  EXPECT_EQ(ops->session().lineDiscLimit, 20.0);
  EXPECT_TRUE(Locator::instance().get<TablePlanOps>()->plan().loaded);
}

TEST_F(TablesBackendTest, MoveMergeGuestsAndCloseOverTheRegistrysPorts) {
  awaitTask(planCubit()->load());
  // Another till opened the garden table with two guests and an Ayran.
  const auto other = awaitTask(planCubit()->openTable(2, QStringLiteral("bahce-01")));
  addToBill(*other.basketId, 1, 1);
  const auto mine = openAndEnter(QStringLiteral("salon-02"), 4);
  addToBill(mine.basketId.value_or(QString()), 0, 1);
  awaitTask(planCubit()->refresh());

  auto ops = Locator::instance().get<TableSessionOps>();
  // Moving onto the busy garden table is refused with the back-end's text.
  EXPECT_FALSE(awaitTask(ops->moveTable(QStringLiteral("Bahçe"), QStringLiteral("bahce-01"), QStringLiteral("B1"))));
  EXPECT_EQ(ops->session().moveTableState.message,
            QStringLiteral("Masa zaten açık. Lütfen masa planını yenileyip açık adisyonu kullanın."));
  EXPECT_TRUE(awaitTask(ops->moveTable(QStringLiteral("Teras"), QStringLiteral("teras-03"), QStringLiteral("T3"))));
  EXPECT_EQ(ops->session().tableName, QStringLiteral("T3"));

  EXPECT_TRUE(awaitTask(ops->updateGuestCount(5)));
  EXPECT_TRUE(awaitTask(ops->mergeWith(2, *other.sessionId)));
  EXPECT_EQ(ops->session().guests, 7);

  awaitTask(planCubit()->refresh());
  EXPECT_EQ(planTable(QStringLiteral("salon-02")).status, TableStatus::available);
  EXPECT_EQ(planTable(QStringLiteral("bahce-01")).status, TableStatus::available);
  const TablePlanTable merged = planTable(QStringLiteral("teras-03"));
  EXPECT_EQ(merged.status, TableStatus::occupied);
  EXPECT_EQ(merged.guests, 7);
  EXPECT_EQ(merged.total, 25.5);  // 10.00 + 15.50 on one bill

  // A bill with something to pay cannot be closed; once paid it can, once.
  EXPECT_FALSE(awaitTask(ops->closeSession()));
  EXPECT_TRUE(ops->session().closeSessionState.isError());
  sim::SimBasket* bill = book->find(merged.basketId.value_or(QString()));
  ASSERT_NE(bill, nullptr);
  QStringList lineIds;
  for (const sim::SimBasketLine& line : bill->lines) lineIds << line.lineId;
  book->markLinesPaid(*bill, lineIds);
  EXPECT_TRUE(awaitTask(ops->closeSession()));
  EXPECT_FALSE(awaitTask(ops->closeSession()));
  EXPECT_EQ(ops->session().closeSessionState.message, QStringLiteral("Masa zaten kapatılmış. Lütfen masa planını yenileyin."));

  // The sales screens clear the session through their link.
  Locator::instance().get<TableSessionLink>()->clear();
  EXPECT_FALSE(ops->session().hasOpenSession());
}

TEST_F(TablesBackendTest, ATableTakenSinceThePlanLoadedIsRefused) {
  awaitTask(planCubit()->load());
  awaitTask(planCubit()->openTable(2, QStringLiteral("teras-01")));  // another till, after our plan load
  EXPECT_EQ(planTable(QStringLiteral("teras-01")).status, TableStatus::available);
  try {
    awaitTask(planCubit()->openTable(4, QStringLiteral("teras-01")));
    FAIL() << "a taken table opened twice";
  } catch (const TableOpenFailure& failure) {
    EXPECT_EQ(failure.message(), QStringLiteral("Masa zaten açık. Lütfen masa planını yenileyip açık adisyonu kullanın."));
  }
  EXPECT_EQ(tables->sessions().size(), 1u);
}

TEST_F(TablesBackendTest, ASlowEarlierReadDoesNotShowATakenTableFreeAgain) {
  awaitTask(planCubit()->load());
  // The first read is answered late, with the plan as it was when it asked.
  const QString path = QStringLiteral("/App/TablePlan/GetTablePlan");
  server.script(path, sim::ScriptedReply::held(sim::SimBasketBook::answer(tables->planJson())));
  auto slow = planCubit()->refresh();
  ASSERT_TRUE(testing::waitUntil([&] { return server.heldCount(path) == 1; }, std::chrono::seconds(10)));
  ASSERT_TRUE(std::holds_alternative<sim::SimTableSession*>(
      tables->open(QStringLiteral("Bearer other"), QStringLiteral("teras-01"), 2, std::nullopt)));
  awaitTask(planCubit()->refresh());
  EXPECT_EQ(planTable(QStringLiteral("teras-01")).status, TableStatus::occupied);
  EXPECT_EQ(server.release(path), 1u);
  awaitTask(std::move(slow));
  EXPECT_EQ(planTable(QStringLiteral("teras-01")).status, TableStatus::occupied);
}

TEST_F(TablesBackendTest, SessionIdsArePercentEncodedInThePath) {
  TablePlanService service(Locator::instance().get<http::HttpClient>());
  const std::optional<QString> auth = tokens()->userAuthorizationHeader();
  for (const QString& id : {QStringLiteral("ts/1"), QStringLiteral("a?b#c"), QStringLiteral("%2F..")}) {
    const auto reply = awaitTask(service.closeTableSession(auth, id, {}));
    ASSERT_TRUE(reply.meta.has_value()) << id.toStdString();
    EXPECT_EQ(reply.meta->errorCode, QStringLiteral("Error.TableSessionNotFound")) << id.toStdString();
  }
  const auto logged = server.requestsTo(QStringLiteral("/App/TableSessions/CloseTableSession/a?b#c"));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].json->dump(), R"({"force":false})");
}

TEST_F(TablesBackendTest, ASalesPointWithoutATableTemplateHasAnEmptyPlan) {
  server.data().salesPoint.businessType = QStringLiteral("Retail");
  awaitTask(planCubit()->load());
  EXPECT_TRUE(std::holds_alternative<TablePlanEmpty>(planCubit()->state())) << toString(planCubit()->state()).toStdString();
}

}  // namespace
}  // namespace oklavo
