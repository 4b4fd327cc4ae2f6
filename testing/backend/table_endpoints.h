#pragma once
// The table plan and table-session endpoints of the simulated back-end, over
// the basket book (a session's bill is one of its baskets):
//   GET  /App/TablePlan/GetTablePlan
//   POST /App/TableSessions/OpenTableSession            {tableId, guests}
//   POST /App/TableSessions/MoveTableSession/{id}       {targetTableId}
//   POST /App/TableSessions/MergeTableSessions          {survivingSessionId, closingSessionId}
//   POST /App/TableSessions/CloseTableSession/{id}      {force}
//   POST /App/TableSessions/UpdateGuestCount/{id}       {guests}
//   GET  /App/Reservations/ListReservations?date&page&pageSize[&templateId]
//   POST /App/Reservations/CreateReservation             -> the new id
//   PUT  /App/Reservations/UpdateReservation/{id}
//   PATCH /App/Reservations/UpdateReservationStatus/{id} {status}
//   DELETE /App/Reservations/DeleteReservation/{id}
// Answers are {"result", "meta"} in camelCase; every call needs an
// "Authorization" value. A sales point that is not a restaurant has no
// table template: every call is refused with "Error.TableTemplateNotFound".

#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_tables.h"

namespace oklavo::sim {

std::shared_ptr<SimTables> registerTableEndpoints(BackendServer& server, std::shared_ptr<SimBasketBook> book);

}  // namespace oklavo::sim
