#pragma once
// The four commit functions recovery hands to finalisation, built over the
// record and the result being finalised. "Paid" is true exactly for a
// successful result; the commit data is the record's when it has any, else
// the result's.
//
//   saleRest        sale commit over REST (its invoice is kept for the receipt)
//   salesHub        over REST when the hubs are bypassed, else ConfirmSale on the sales hub
//   collectionRest  collection commit over REST
//   collectionHub   over REST when the hubs are bypassed, else the collection hub's confirm
//
// A way that is not available in this build (no hub service given) fails,
// so the record stays in commitUnknown for a later recovery.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/payment_device/commit_sale.h"
#include "core/payment_device/payment_device_finalization_service.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class PaymentService;

// The outcome of a collection, as the collection endpoints take it.
struct CommitInvoiceCollectionRequest {
  QString collectionId;
  bool isSuccessPayment = false;
  // {"CollectionId", "IsSuccessPayment"}.
  Json toJson() const;
  bool operator==(const CommitInvoiceCollectionRequest&) const = default;
};

struct RecoveryRouteServices {
  std::shared_ptr<PaymentService> payments;
  // Whether this session skips the persistent hubs.
  std::function<bool()> hubsBypassed;
  // The basket's current correlation id.
  std::function<std::optional<QString>()> correlationId;
  // ConfirmSale on the sales hub, invoked even when a confirm is under way.
  std::function<QCoro::Task<void>(CommitSaleRequest)> confirmSaleOnHub;
  // POST /App/Party/CommitInvoiceCollection without token renewal.
  std::function<QCoro::Task<void>(CommitInvoiceCollectionRequest)> commitCollectionOverRest;
  std::function<QCoro::Task<void>(CommitInvoiceCollectionRequest)> confirmCollectionOnHub;
};

// The invoice of a sale committed over REST, for the receipt.
using RecoveryReceiptSlot = std::shared_ptr<std::optional<CommitSaleResult>>;

PaymentDeviceRouteCalls recoveryRouteCalls(const PendingDevicePayment& record, const PaymentDeviceResult& result,
                                           RecoveryRouteServices services, RecoveryReceiptSlot receipt = {});

}  // namespace oklavo
