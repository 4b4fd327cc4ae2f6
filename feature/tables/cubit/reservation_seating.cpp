/*
 * Runs the seating steps in a fixed order: refresh the plan, settle on a table, open it, mark the
 * reservation arrived, then store a changed table. Exceptions from these steps meet in one outer
 * handler that logs them and shows a text; only the table write-back has a handler of its own.
 * Leaving early without a table changes nothing on the reservation.
 */
#include "feature/tables/cubit/reservation_seating.h"

#include "core/diagnostics/log_categories.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "feature/tables/cubit/reservation_cubit.h"
#include "feature/tables/cubit/table_opening.h"
#include "feature/tables/cubit/table_plan_cubit.h"
#include "l10n/table_texts_tr.h"

namespace oklavo {

namespace {

// The two known failures carry their display text apart from `what()`, which for
// `ReservationFailure` starts with "Exception: ". For other exceptions that prefix is cut out of
// `what()`.
QString seatingFailureText(const std::exception& error) {
  if (const auto* r = dynamic_cast<const ReservationFailure*>(&error)) return r->message();
  if (const auto* t = dynamic_cast<const TableOpenFailure*>(&error)) return t->message();
  QString text = QString::fromUtf8(error.what());
  text.remove(QStringLiteral("Exception: "));
  return text;
}

void logFailure(const char* line, const std::exception& error) {
  ProjectLogger::error(lcGeneral(), QString::fromLatin1(line), ProjectLogger::scrub(QString::fromUtf8(error.what()).left(300)));
}

}  // namespace

QCoro::Task<SeatingOutcome> seatReservation(ReservationSeatingDeps deps, ReservationDto reservation,
                                            std::function<bool()> mounted, bool phone) {
  QString failure;
  try {
    co_await deps.plan->refresh();
    // Points into the plan's state, so it is used only up to the next wait; the table found is
    // copied into `chosen`.
    const TablePlanLoaded* loaded = deps.plan->loaded();
    if (!loaded) {
      const QString id = reservation.id;
      const ReservationStatus arrived = ReservationStatus::arrived;
      co_await deps.reservations->updateStatus(id, arrived);
      unawaited(deps.reservations->refresh());
      if (mounted()) deps.showSuccess(texts::tables::reservationStatusUpdated());
      co_return SeatingOutcome::markedOnly;
    }
    std::optional<TablePlanTable> chosen;
    if (reservation.tableId && !reservation.tableId->isEmpty()) {
      for (const TablePlanLocation& location : loaded->locations) {
        for (const TablePlanTable& t : location.tables) {
          // The `!chosen` test keeps the first match, as the loops run on to the end.
          if (!chosen && t.id == *reservation.tableId) chosen = t;
        }
      }
    }
    // Its own table serves when free, or when it is shown reserved for this
    // very reservation (same guest and time).
    const auto usable = [&reservation](const TablePlanTable& t) {
      if (t.status == TableStatus::available) return true;
      // The plan's time is cut to five characters before comparing: "19:30:00" matches a
      // reservation at "19:30". A reserved table without a time compares as empty text.
      return t.status == TableStatus::reserved && t.reservationName == reservation.name &&
             t.reservationTime.value_or(QString()).left(5) == reservation.normalizedTime();
    };
    // Also covers a reservation without a table and one whose table is not in the plan.
    if (!chosen || !usable(*chosen)) {
      const int guests = reservation.guests;
      const std::optional<QString> current = reservation.tableId;
      chosen = co_await deps.pickTable(guests, current);
      // The screen may have gone while the picker was open, so a choice made then is dropped
      // before anything is opened.
      if (!chosen || !mounted()) co_return SeatingOutcome::notSeated;
    }
    const TablePlanTable table = *chosen;
    const std::optional<int> guests = reservation.guests;
    const bool opened = co_await deps.opening->handleTableTap(table, guests, mounted, phone);
    if (!opened) co_return SeatingOutcome::notSeated;  // the opening flow said why; the reservation is unchanged
    const QString id = reservation.id;
    const ReservationStatus arrived = ReservationStatus::arrived;
    co_await deps.reservations->updateStatus(id, arrived);
    // A reservation without a table compares as empty text, so the picked table is written back to
    // it.
    if (table.id != reservation.tableId.value_or(QString())) {
      // The guests are already seated here, so a failed write-back is only logged and the outcome
      // stays `seated`.
      try {
        // Only the date part is parsed: "2025-03-14T00:00:00" is read as "2025-03-14".
        const QDate day = QDate::fromString(reservation.date.left(10), Qt::ISODate);
        if (!day.isValid()) throw std::runtime_error("reservation date unreadable");
        const QDateTime date(day, QTime(0, 0));
        const std::optional<QString> tableId = table.id;
        const QString time = reservation.normalizedTime();
        co_await deps.reservations->updateReservation(id, date, reservation.guests, reservation.name, reservation.note,
                                                      reservation.phone, tableId, time);
      } catch (const std::exception& error) {
        logFailure("markArrived: reservation tableId sync failed", error);
      }
    }
    // The outcome does not wait for the list to reload.
    unawaited(deps.reservations->refresh());
    co_return SeatingOutcome::seated;
  } catch (const std::exception& error) {
    logFailure("markArrived: seat-at-table failed", error);
    failure = seatingFailureText(error);
  }
  // Reached only after an exception, since every path through the try block returns.
  deps.showError(failure);
  co_return SeatingOutcome::failed;
}

}  // namespace oklavo
