#pragma once
// The sale endpoints of the simulated back-end: "/App/Sale/CommitSale",
// "/App/Sale/GetSaleDetail", "/App/Sale/ValidateSaleInvoice",
// "/App/Sale/CommitCancelSale" and "/App/Sale/CommitCancelSuspendedSale",
// over one `SimSalesLedger` a test can read. Answers are {"result", "meta"}
// in camelCase; a request without an Authorization value is refused with 401.
//
// CommitSale books a sale once: a repeat with the same outcome answers 200
// with the invoice of the first commit; a repeat with the other outcome is
// refused with 409 "Error.SaleAlreadyCommitted". Neither books again.
//
// The ledger starts with the demo sales to refund (`SimSalesLedger::seedDemo`);
// GetSaleDetail reads a sale by its bare id and answers 404
// "Error.SaleNotFound" for one it does not know.

#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_sales_ledger.h"

namespace oklavo::sim {

std::shared_ptr<SimSalesLedger> registerSaleEndpoints(BackendServer& server);

class SimBasketBook;
// Makes the ledger and the baskets one back-end, as strict as a real one: a
// commit of a sale that was never started is refused (404
// "Error.SaleNotFound"), a booked sale settles its started sale (paid: its
// lines or basket are paid; failed: the basket can be paid again), and a
// StartSale on a basket whose earlier sale is not settled names it as
// `pendingPaymentSaleId`.
void linkSalesToBaskets(const std::shared_ptr<SimSalesLedger>& ledger, const std::shared_ptr<SimBasketBook>& book);

}  // namespace oklavo::sim
