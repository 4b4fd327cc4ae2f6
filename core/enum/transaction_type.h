#pragma once
// The kind of an account transaction. The enumerator value is the back-end's
// id of the kind; the ids follow the declaration order, except that there is
// no 15.

#include <QString>
#include <array>
#include <optional>

namespace oklavo {

enum class TransactionType {
  transfer = 0,
  supplierPayment = 1,
  customerCollection = 2,
  salesInvoice = 3,
  purchaseInvoice = 4,
  cashIn = 5,
  cashOut = 6,
  openingBalance = 7,
  collection = 8,
  payment = 9,
  salary = 10,
  taxPayment = 11,
  bankFee = 12,
  paymentCancellation = 13,
  advanceCollection = 14,
  posSalesInvoice = 16,
};

// Every member in declaration order.
const std::array<TransactionType, 16>& allTransactionTypes();
int wireValue(TransactionType type);
// The member with that id; none for none or an unknown id.
std::optional<TransactionType> transactionTypeFromInt(std::optional<int> id);
// The Turkish display label of the account history.
QString label(TransactionType type);
// "TransactionType.transfer".
QString toString(TransactionType type);

}  // namespace oklavo
