#pragma once
// A linked ("slave") till takes no card itself: it hands a card collection
// to its master till over the till link, whose terminal charges it and
// whose own runner books it on the back-end. The till link registers the
// gateway in the service registry; without it a linked till cannot collect
// by card.

#include <QCoroTask>

#include "core/till_link/card_collection_records.h"

namespace oklavo {

class SlaveCollectionGateway {
 public:
  virtual ~SlaveCollectionGateway() = default;
  // The master's outcome; link problems come back as an outcome, never as
  // an exception.
  virtual QCoro::Task<CardCollectionOutcome> collect(CardCollectionDeviceRequest request) = 0;
  // The link to the master is up.
  virtual bool isConnected() const = 0;
};

}  // namespace oklavo
