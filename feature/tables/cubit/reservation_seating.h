#pragma once
// Seating a reservation ("Masaya Oturt"): with the plan read again, the
// reservation's own table when it is free (or shown reserved for this very
// reservation), else the table the user picks;
// the table is opened for the reservation's guests through the
// table-opening flow, and only once its bill is open is the reservation
// marked arrived and the chosen table written back to it. When opening the
// table fails, the reservation is left as it was, so the user can try again.
// Without a table plan the reservation is only marked arrived.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "feature/tables/model/reservation_models.h"
#include "feature/tables/model/table_plan_models.h"

namespace oklavo {

class ReservationCubit;
class TableOpening;
class TablePlanCubit;

struct ReservationSeatingDeps {
  std::shared_ptr<TablePlanCubit> plan;
  std::shared_ptr<ReservationCubit> reservations;
  std::shared_ptr<TableOpening> opening;
  // The table picker for `guests` guests; none when closed without a choice.
  std::function<QCoro::Task<std::optional<TablePlanTable>>(int guests, std::optional<QString> currentTableId)> pickTable;
  std::function<void(QString)> showSuccess;
  std::function<void(QString)> showError;
};

enum class SeatingOutcome {
  seated,        // the bill is open and the reservation arrived
  markedOnly,    // no table plan: the reservation arrived, no table opened
  notSeated,     // no table chosen, or the table did not open: nothing changed
  failed,        // a step failed; its text was shown
};

// `mounted` tells whether the caller's screen is still shown; `phone` is
// the window's phone class.
QCoro::Task<SeatingOutcome> seatReservation(ReservationSeatingDeps deps, ReservationDto reservation,
                                            std::function<bool()> mounted, bool phone);

}  // namespace oklavo
