#pragma once
// The collection and payment form, for the screens that open it (the
// account card and its open-invoice rows): "Tahsilat Al" takes money from
// the party, "Ödeme Yap" pays money to it. The opener reloads the party's
// account only when the form answers true (money was recorded).

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/customer/customer_detail.h"
#include "core/customer/party_account.h"

namespace oklavo::collection {

enum class ReceiptTransactionType { collection, payment };

struct CollectionFormArgs {
  ReceiptTransactionType mode = ReceiptTransactionType::collection;
  // The party as the account card loaded it.
  std::optional<CustomerDetail> customerDetail;
  std::optional<std::vector<OpenInvoiceItem>> openInvoices;
  QString customerId;
  // The invoices aimed at (one when opened from an open-invoice row).
  QStringList transactionIds;
  // A fixed amount: shown and not editable.
  std::optional<double> collectionAmount;
  std::optional<QString> collectionDescription;
};

// Asks the permission of the mode first (a refusal tells the cashier and
// gives false); then the form in a dialog: true after recorded money, false
// after "Vazgeç", the close button or a card collection that did not take
// the money, none after a tap outside.
QCoro::Task<std::optional<bool>> showCollectionForm(CollectionFormArgs args);

inline constexpr const char* kWriteCustomerPermission = "AccountingModule.Customer.WriteCustomer";
inline constexpr const char* kWriteSupplierPermission = "AccountingModule.Supplier.WriteSupplier";

}  // namespace oklavo::collection
