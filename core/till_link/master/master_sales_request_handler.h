#pragma once
// What a SALES_REQUEST of a linked till is handed to on the master: the port
// the sales hub already uses for requests relayed to it
// (`MasterSalesRequestExecutor`, till_link_ports.h). Its events come one at
// a time through the result sink, each sent as one SALES_EVENT; the task
// ends when the request is done and fails when it could not be run (a
// side-effecting request is then answered with
// `SalesRequestPolicy::failureEvent`).

#include "core/till_link/till_link_ports.h"

namespace oklavo {

using MasterSalesRequestHandler = MasterSalesRequestExecutor;

}  // namespace oklavo
