#pragma once
// Which pending terminal payment a claim, a recovery or a store change is
// about: the collection id (absent for a sale), the operation ("sale" or
// "collection") and the sale id. Compared by value; an absent collection id
// matches only an absent one.

#include <QString>
#include <optional>
#include <tuple>

namespace oklavo {

struct PendingPaymentIdentity {
  std::optional<QString> collectionId;
  QString operation;
  QString saleId;

  bool operator==(const PendingPaymentIdentity&) const = default;
  bool operator<(const PendingPaymentIdentity& other) const {
    return std::tie(collectionId, operation, saleId) <
           std::tie(other.collectionId, other.operation, other.saleId);
  }
};

}  // namespace oklavo
