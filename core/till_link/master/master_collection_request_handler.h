#pragma once
// What the master's request services hand a COLLECTION_REQUEST to: the card
// collection runs on this till's terminal and is answered with one
// COLLECTION_RESULT. A failure of the run fails the task (the caller answers
// it as indeterminate).

#include <QCoroTask>

#include "core/till_link/card_collection_records.h"

namespace oklavo {

class MasterCollectionRequestHandler {
 public:
  virtual ~MasterCollectionRequestHandler() = default;
  virtual QCoro::Task<CardCollectionOutcome> handle(CardCollectionDeviceRequest request) = 0;
};

}  // namespace oklavo
