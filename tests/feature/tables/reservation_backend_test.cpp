// Reservations against the simulated back-end through the registry's state
// holders: create, confirm, cancel, the refusals of a real back-end, and
// seating a reservation at its table, at a picked one when its own is
// taken, and the retry after a table that would not open.

#include <nlohmann/json.hpp>

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/permission/sales_point_module_cubit.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/home/home_routes.h"
#include "feature/tables/cubit/reservation_cubit.h"
#include "feature/tables/cubit/reservation_seating.h"
#include "feature/tables/cubit/table_opening.h"
#include "feature/tables/cubit/table_plan_cubit.h"
#include "feature/tables/tables_routes.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/table_endpoints.h"
#include "tests/feature/tables/restaurant_session.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Drives the registry's own state holders and then checks two sides: what the cubit has loaded,
// and what the simulated back-end holds in its tables book. The helpers hide the long argument
// lists and wait for each task to finish.
class ReservationBackendTest : public testing::RestaurantSessionTest {
 protected:
  // The load selects the template "tpl-1" and gives loaded() a value, which the tests dereference
  // without checking. A failed ASSERT here makes GoogleTest skip the test body, so that null is
  // not reached.
  void SetUp() override {
    RestaurantSessionTest::SetUp();
    reservations = Locator::instance().get<ReservationCubit>();
    awaitTask(reservations->load(QStringLiteral("tpl-1")));
    ASSERT_NE(reservations->loaded(), nullptr);
  }

  // Books for today at 20:00 and returns the new id. A refusal leaves through awaitTask as a
  // ReservationFailure, so the refresh below runs just for an accepted reservation.
  QString create(std::optional<QString> tableId, int guests = 4, QString name = QStringLiteral("Ayşe Çınar")) {
    const QString id = awaitTask(reservations->createReservation(QDateTime::currentDateTime(), guests, std::move(name),
                                                                 std::nullopt, QStringLiteral("05550000000"),
                                                                 std::move(tableId), QStringLiteral("tpl-1"),
                                                                 QStringLiteral("20:00")));
    // The tests read the list right after creating, so it is fetched again here.
    awaitTask(reservations->refresh());
    return id;
  }
  // Asks the back-end's book and not the cubit, so it shows what was really stored. An unknown id
  // throws from at().
  QString statusOf(const QString& id) const { return tables->reservations().at(id).status; }

  // Real plan, reservations and table opening, with the picker and the messages replaced. Without
  // a pick the picker acts as if the user had closed it.
  ReservationSeatingDeps seatingDeps(std::optional<QString> pick = std::nullopt) {
    ReservationSeatingDeps d;
    d.plan = Locator::instance().get<TablePlanCubit>();
    d.reservations = reservations;
    d.opening = Locator::instance().get<TableOpening>();
    // pick is captured by value because the lambda is run after this function has returned.
    d.pickTable = [this, pick](int, std::optional<QString>) -> QCoro::Task<std::optional<TablePlanTable>> {
      // Counted before the choice is made, so a picker that was closed counts too.
      ++pickerShown;
      if (!pick) co_return std::nullopt;
      for (const TablePlanTable& t : Locator::instance().get<TablePlanCubit>()->loaded()->visibleTables()) {
        if (t.id == *pick) co_return t;
      }
      // A pick that is not among the visible tables ends like a closed picker.
      co_return std::nullopt;
    };
    d.showSuccess = [](QString) {};
    d.showError = [this](QString text) { errors << text; };
    return d;
  }
  // Seats from the record in the cubit's loaded list, so the id must be in the list for the day
  // now shown; otherwise an empty record would be passed on.
  SeatingOutcome seat(const QString& id, std::optional<QString> pick = std::nullopt) {
    ReservationDto dto;
    for (const ReservationDto& r : reservations->loaded()->reservations) {
      if (r.id == id) dto = r;
    }
    return awaitTask(seatReservation(seatingDeps(pick), dto, [] { return true; }, false));
  }

  std::shared_ptr<ReservationCubit> reservations;
  int pickerShown = 0;
  QStringList errors;
};

// The first name is 10 * 1024 = 10240 characters long, and the second refusal comes from a table
// that does not exist.
TEST_F(ReservationBackendTest, ALongNameIsRefusedAndATurkishOneKept) {
  EXPECT_THROW(create(QStringLiteral("teras-02"), 6, QString(10 * 1024, QChar(u'ş'))), ReservationFailure);
  EXPECT_TRUE(reservations->loaded()->reservations.empty());
  EXPECT_THROW(create(QStringLiteral("no-such-table")), ReservationFailure);
  create(std::nullopt, 2, QStringLiteral("Çağrı Işıkoğlu"));
  // create() refreshed the list after the accepted name, so a size of one also shows that neither
  // refused reservation was stored.
  ASSERT_EQ(reservations->loaded()->reservations.size(), 1u);
  EXPECT_EQ(reservations->loaded()->reservations[0].name, QStringLiteral("Çağrı Işıkoğlu"));
  EXPECT_FALSE(reservations->loaded()->reservations[0].tableId.has_value());
}

// Follows one reservation from creation through confirmation and cancelling to its deletion,
// checking the back-end's status after each accepted change.
TEST_F(ReservationBackendTest, ReservationsLiveThroughTheirStatuses) {
  const QString id = create(QStringLiteral("teras-02"));
  ASSERT_EQ(reservations->loaded()->reservations.size(), 1u);
  EXPECT_EQ(reservations->loaded()->reservations[0].normalizedTime(), QStringLiteral("20:00"));
  // The plan shows the table reserved with the guest's name and time.
  auto plan = Locator::instance().get<TablePlanCubit>();
  // The plan is loaded after the reservation was made, so that its answer can already carry it.
  awaitTask(plan->load());
  bool reservedShown = false;
  for (const TablePlanTable& t : plan->loaded()->visibleTables()) {
    if (t.id == QStringLiteral("teras-02")) reservedShown = t.status == TableStatus::reserved && t.reservationName == QStringLiteral("Ayşe Çınar");
  }
  EXPECT_TRUE(reservedShown);

  awaitTask(reservations->updateStatus(id, ReservationStatus::confirmed));
  EXPECT_EQ(statusOf(id), QStringLiteral("Confirmed"));
  awaitTask(reservations->updateStatus(id, ReservationStatus::cancelled));
  // A try block instead of EXPECT_THROW, because the message shown to the user matters as well.
  // FAIL() ends the test if the change was accepted.
  try {
    awaitTask(reservations->updateStatus(id, ReservationStatus::confirmed));
    FAIL() << "a cancelled reservation changed its status";
  } catch (const ReservationFailure& failure) {
    EXPECT_EQ(failure.message(), QStringLiteral("İptal edilmiş veya masaya oturtulmuş rezervasyonun durumu değiştirilemez."));
  }
  awaitTask(reservations->deleteReservation(id));
  // The first delete removed the record, so the same id is now refused.
  EXPECT_THROW(awaitTask(reservations->deleteReservation(id)), ReservationFailure);
  // Ids with path characters reach the one endpoint, percent-encoded.
  try {
    awaitTask(reservations->deleteReservation(QStringLiteral("res/1?x")));
    FAIL();
  } catch (const ReservationFailure& failure) {
    EXPECT_EQ(failure.message(), QStringLiteral("Rezervasyon bulunamadı. Silinmiş olabilir, lütfen listeyi yenileyip tekrar deneyin."));
  }
}

// Its table is free, so the picker must stay closed. The party of 5 becomes the guest count of the
// one open session, the basket moves to that table and the sales screen ends up on top.
TEST_F(ReservationBackendTest, SeatingAtItsOwnFreeTableOpensTheBillAndMarksItArrived) {
  const QString id = create(QStringLiteral("salon-05"), 5);
  EXPECT_EQ(seat(id), SeatingOutcome::seated);
  EXPECT_EQ(pickerShown, 0);
  EXPECT_EQ(statusOf(id), QStringLiteral("Arrived"));
  ASSERT_EQ(tables->sessions().size(), 1u);
  EXPECT_EQ(tables->sessions().begin()->second.tableId, QStringLiteral("salon-05"));
  EXPECT_EQ(tables->sessions().begin()->second.guests, 5);
  EXPECT_EQ(Locator::instance().get<BasketCubit>()->tableModeTableId(), QStringLiteral("salon-05"));
  EXPECT_EQ(router->topRouteName(), QStringLiteral("SalesRoute"));
}

// The other session is opened straight in the back-end's book under another bearer, so salon-06 is
// taken without this till having done it.
TEST_F(ReservationBackendTest, SeatingOntoATakenTableAsksForAnotherAndWritesItBack) {
  const QString id = create(QStringLiteral("salon-06"), 2);
  ASSERT_TRUE(std::holds_alternative<sim::SimTableSession*>(
      tables->open(QStringLiteral("Bearer other"), QStringLiteral("salon-06"), 3, std::nullopt)));
  EXPECT_EQ(seat(id), SeatingOutcome::notSeated);  // closed the picker: nothing changes
  EXPECT_EQ(statusOf(id), QStringLiteral("Pending"));
  EXPECT_EQ(seat(id, QStringLiteral("bahce-09")), SeatingOutcome::seated);
  // One picker for the attempt that was closed and one for the attempt that chose bahce-09.
  EXPECT_EQ(pickerShown, 2);
  EXPECT_EQ(statusOf(id), QStringLiteral("Arrived"));
  EXPECT_EQ(tables->reservations().at(id).tableId, QStringLiteral("bahce-09"));
  // Writing the new table back must leave the reserved time as it was.
  EXPECT_EQ(tables->reservations().at(id).time, QStringLiteral("20:00"));
}

// The order of steps matters here: the reservation may be marked as arrived only once its table is
// open, or a refused opening would leave guests marked as seated without a bill.
TEST_F(ReservationBackendTest, ATableThatWouldNotOpenLeavesTheReservationToTryAgain) {
  const QString id = create(QStringLiteral("teras-04"), 3);
  // One scripted refusal stands in for one reply, so the second attempt below gets the simulated
  // back-end's normal answer.
  server.script(QStringLiteral("/App/TableSessions/OpenTableSession"),
                sim::ScriptedReply::respond(sim::SimBasketBook::refuse(QStringLiteral("Error.TableSessionAlreadyOpen"), 409)));
  EXPECT_EQ(seat(id), SeatingOutcome::notSeated);
  EXPECT_EQ(statusOf(id), QStringLiteral("Pending"));
  EXPECT_TRUE(tables->sessions().empty());
  EXPECT_EQ(AppNavigator::toasts().message(),
            QStringLiteral("Masa zaten açık. Lütfen masa planını yenileyip açık adisyonu kullanın."));
  // The retry seats them.
  router->replaceAll({kHomeRoute, kTablePlanRoute});
  EXPECT_EQ(seat(id), SeatingOutcome::seated);
  EXPECT_EQ(statusOf(id), QStringLiteral("Arrived"));
  EXPECT_EQ(tables->sessions().size(), 1u);
}

// Two reservations for the same table and time are both accepted. The third is booked for tomorrow
// at 00:15 and must count for that day alone.
TEST_F(ReservationBackendTest, OverlappingAndMidnightReservationsListByDay) {
  create(QStringLiteral("salon-01"), 2, QStringLiteral("Birinci"));
  create(QStringLiteral("salon-01"), 2, QStringLiteral("İkinci"));  // the same table and time
  EXPECT_EQ(reservations->loaded()->reservations.size(), 2u);
  const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
  awaitTask(reservations->createReservation(tomorrow, 2, QStringLiteral("Gece"), std::nullopt, QString(), std::nullopt,
                                            QStringLiteral("tpl-1"), QStringLiteral("00:15")));
  awaitTask(reservations->refresh());
  // Still two after the refresh: the one just after midnight has not slipped into today's list.
  EXPECT_EQ(reservations->loaded()->reservations.size(), 2u);
  awaitTask(reservations->changeDate(tomorrow));
  ASSERT_EQ(reservations->loaded()->reservations.size(), 1u);
  EXPECT_EQ(reservations->loaded()->reservations[0].name, QStringLiteral("Gece"));
  // Changing the day must keep the chosen template.
  EXPECT_EQ(reservations->loaded()->templateId, QStringLiteral("tpl-1"));
}

}  // namespace
}  // namespace oklavo
