#pragma once
// The dialogs the account card opens over itself: the collection and
// payment form (against the open invoices, or one of them) and the receipt
// of one history row. Registered in the registry by the feature that builds
// them; the card reloads when one resolves to true.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/customer/customer_detail.h"

namespace oklavo {

enum class ReceiptTransactionType { collection, payment };

struct CollectionFormRequest {
  ReceiptTransactionType mode = ReceiptTransactionType::collection;
  // The loaded party, none before the first load.
  std::optional<CustomerDetail> customerDetail;
  std::optional<ReadOnlyList<OpenInvoiceItem>> openInvoices;
  QString customerId;
  // One invoice's line: its id, open amount and description.
  std::optional<QStringList> transactionIds;
  std::optional<double> collectionAmount;
  std::optional<QString> collectionDescription;
};

class AccountCardDialogs {
 public:
  virtual ~AccountCardDialogs() = default;
  // True after a recorded collection or payment, false after a cancel or a
  // failure, none when dismissed.
  virtual QCoro::Task<std::optional<bool>> showCollectionForm(CollectionFormRequest request) = 0;
  // True after the row was deleted.
  virtual QCoro::Task<bool> showReceipt(QString partyName, CustomerTransaction transaction) = 0;
};

}  // namespace oklavo
