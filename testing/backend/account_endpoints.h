#pragma once
// The party account endpoints of the simulated back-end, over its account
// ledger (sim_accounts.h); replies are camelCase {result, meta}:
//   GET    /App/Party/GetDetail?Id=&Page=&PageSize=     the party, its open
//          invoices and a page of its history (newest first); an unknown
//          party is a 404 with result null; Page from 1, PageSize 1..100
//   POST   /App/Party/CashRecordCustomerPayment          a cash collection
//   POST   /App/Party/RecordCustomerPayment              a bank-transfer collection
//   POST   /App/Party/RecordSupplierPayment              a payment to the party
//   POST   /App/Party/InitiateInvoiceCollection          a card collection is
//          opened (with the collection hub's collections); its successful
//          outcome is booked once, whichever way it is committed
//   POST   /App/Party/PrintReceipt/{transactionId}       the receipt's address
//   DELETE /App/Transaction/Delete/{transactionId}       a deletable line, undone
// Every call needs a signed-in user (401); the collections and the delete
// need "AccountingModule.Customer.WriteCustomer", the supplier payment
// "AccountingModule.Supplier.WriteSupplier" (403); a body of the wrong
// shape is a 400.

#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_accounts.h"

namespace oklavo::sim {

class SimPaymentHubs;

inline constexpr const char* kWriteSupplierPermission = "AccountingModule.Supplier.WriteSupplier";

// `payments` (may be null) links the card collections.
std::shared_ptr<SimAccounts> registerAccountEndpoints(BackendServer& server, std::shared_ptr<SimCustomers> customers,
                                                      SimPaymentHubs* payments);
std::shared_ptr<SimAccounts> accountsOf(BackendServer& server);

}  // namespace oklavo::sim
