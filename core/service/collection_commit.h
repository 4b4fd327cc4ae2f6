#pragma once
// POST /App/Party/CommitInvoiceCollection: the outcome of a card collection,
// sent without token renewal (an outcome is never sent twice on a renewed
// token). The call completes only when the back-end booked the outcome; an
// answer that refuses it (an HTTP status of 400 or more, or a reply whose
// meta carries an error code or a status other than 200) fails with
// `CollectionCommitRefused`, so that a charged card is never cleared as
// booked. "Error.CollectionAttemptAlreadyFinalized" means an earlier send of
// the same outcome was booked (its answer was lost); the caller chooses
// whether that counts as booked.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/payment_device/recovery_route_calls.h"

namespace oklavo {

namespace http {
class HttpClient;
}

class CollectionCommitRefused : public std::runtime_error {
 public:
  CollectionCommitRefused(int status, QString errorCode);
  int status() const { return status_; }
  const QString& errorCode() const { return errorCode_; }

 private:
  int status_;
  QString errorCode_;
};

inline const QString kCollectionAlreadyFinalizedCode = QStringLiteral("Error.CollectionAttemptAlreadyFinalized");

QCoro::Task<void> commitInvoiceCollectionOverRest(std::shared_ptr<http::HttpClient> client,
                                                  CommitInvoiceCollectionRequest request,
                                                  bool alreadyFinalizedIsBooked);

}  // namespace oklavo
