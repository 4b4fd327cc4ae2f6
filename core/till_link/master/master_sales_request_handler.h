#pragma once
// Runs a linked till's sales request (a SALES_REQUEST) on the master. Its
// answer is a stream of sales events: `handle` gives each event to the sink
// in order (the next only after the sink's task finished) and completes when
// the request is done; it fails when the request could not be run.
//
// The sales hub already asks for the same operation under the port
// `MasterSalesRequestExecutor` (till_link_ports.h), for the requests relayed
// to it; both callers use that one interface, so one registration serves
// the link's request services and the hub alike.

#include "core/till_link/till_link_ports.h"

namespace oklavo {

using MasterSalesRequestHandler = MasterSalesRequestExecutor;

}  // namespace oklavo
