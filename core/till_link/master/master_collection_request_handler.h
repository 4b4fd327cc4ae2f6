#pragma once
// Runs a linked till's card collection (a COLLECTION_REQUEST) on the
// master's own payment device and answers with one outcome.

#include <QCoroTask>

#include "core/till_link/card_collection_records.h"

namespace oklavo {

class MasterCollectionRequestHandler {
 public:
  virtual ~MasterCollectionRequestHandler() = default;
  virtual QCoro::Task<CardCollectionOutcome> handle(CardCollectionDeviceRequest request) = 0;
};

}  // namespace oklavo
