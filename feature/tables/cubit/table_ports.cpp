/*
 * Adapts the plan and session cubits to the interfaces that other features use. State goes out as
 * snapshots built anew on each call, and commands are passed to the cubit unchanged. Each cubit's
 * stateChanged is forwarded as the port's changed, which tells a view to take a new snapshot. The
 * ports keep no state of their own beyond the shared cubit, which must not be null.
 */
#include "feature/tables/cubit/table_ports.h"

#include "feature/tables/cubit/table_plan_cubit.h"
#include "feature/tables/cubit/table_session_cubit.h"

namespace oklavo {

namespace {

// Available leaves the switch and shares the final return with values outside the enum, so the
// function has a result on every path.
TablePlanStatus statusOf(TableStatus status) {
  switch (status) {
    case TableStatus::occupied: return TablePlanStatus::occupied;
    case TableStatus::reserved: return TablePlanStatus::reserved;
    case TableStatus::available: break;
  }
  return TablePlanStatus::available;
}

}  // namespace

TableSessionPort::TableSessionPort(std::shared_ptr<TableSessionCubit> cubit) : cubit_(std::move(cubit)) {
  connect(cubit_.get(), &CubitCore::stateChanged, this, &TableSessionOps::changed);
}

TableSessionSnapshot TableSessionPort::session() const {
  const TableSessionState& s = cubit_->state();
  TableSessionSnapshot out;
  out.sessionId = s.sessionId;
  out.tableId = s.tableId;
  out.tableName = s.tableName;
  out.locationName = s.locationName;
  out.guests = s.guests;
  out.waiterName = s.waiterName;
  // Worked out at the time of the call, so a later snapshot shows more minutes even when the state
  // has not changed.
  out.openMinutes = cubit_->currentOpenMinutes();
  out.lineDiscLimit = s.rules.lineDiscLimit;
  out.updateGuestCountState = s.updateGuestCountState;
  out.moveTableState = s.moveTableState;
  out.mergeTableState = s.mergeTableState;
  out.closeSessionState = s.closeSessionState;
  return out;
}

QCoro::Task<bool> TableSessionPort::updateGuestCount(int guests) {
  // The coroutine frame holds its own reference, so the cubit outlives the wait even if this port
  // is destroyed. The other awaiting methods here do the same.
  std::shared_ptr<TableSessionCubit> cubit = cubit_;
  co_return co_await cubit->updateGuestCount(guests);
}

QCoro::Task<bool> TableSessionPort::moveTable(QString targetLocationName, QString targetTableId,
                                              QString targetTableName) {
  std::shared_ptr<TableSessionCubit> cubit = cubit_;
  const QString location = targetLocationName;
  const QString id = targetTableId;
  const QString name = targetTableName;
  co_return co_await cubit->moveTable(location, id, name);
}

QCoro::Task<bool> TableSessionPort::mergeWith(int otherGuests, QString otherSessionId) {
  std::shared_ptr<TableSessionCubit> cubit = cubit_;
  const QString other = otherSessionId;
  co_return co_await cubit->mergeWith(otherGuests, other);
}

QCoro::Task<bool> TableSessionPort::closeSession() {
  std::shared_ptr<TableSessionCubit> cubit = cubit_;
  co_return co_await cubit->closeSession();
}

void TableSessionPort::clear() { cubit_->clear(); }

TablePlanPort::TablePlanPort(std::shared_ptr<TablePlanCubit> cubit) : cubit_(std::move(cubit)) {
  connect(cubit_.get(), &CubitCore::stateChanged, this, &TablePlanOps::changed);
}

TablePlanSnapshot TablePlanPort::plan() const {
  TablePlanSnapshot out;
  const TablePlanLoaded* loaded = cubit_->loaded();
  // Without a loaded plan the default snapshot is returned, which covers the initial, loading,
  // empty and error states alike.
  if (!loaded) return out;
  out.loaded = true;
  out.selectedLocationId = loaded->selectedLocationId;
  // Copies every location, not just the selected one; the reader applies selectedLocationId
  // itself.
  for (const TablePlanLocation& location : loaded->locations) {
    TablePlanLocationInfo info{location.id, location.name, {}};
    for (const TablePlanTable& table : location.tables) {
      info.tables.push_back({table.id, table.name, statusOf(table.status), table.guests, table.sessionId});
    }
    out.locations.push_back(std::move(info));
  }
  return out;
}

QCoro::Task<void> TablePlanPort::refresh() {
  std::shared_ptr<TablePlanCubit> cubit = cubit_;
  co_await cubit->refresh();
}

void TablePlanPort::selectLocation(const QString& locationId) { cubit_->selectLocation(locationId); }

// Writes the process-wide slot that the plan cubit reads on its next fetch. This call does not
// refresh the plan.
void RecentlyClosedTablesPort::markClosed(const QString& tableId) { RecentlyClosedTableNotifier::markClosed(tableId); }

}  // namespace oklavo
