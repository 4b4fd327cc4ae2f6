#pragma once
// Ending or replacing the basket: cancelling it on the back-end, activating a
// parked receipt in its place, turning it into a draft, and starting afresh
// for a new session or after a draft invoice became a basket.

#include <QCoroTask>
#include <QString>

#include "feature/basket/model/basket_requests.h"
#include "feature/basket/model/basket_response.h"

namespace oklavo {

class BasketContext;

class BasketReplacement {
 public:
  explicit BasketReplacement(BasketContext& context) : context_(context) {}

  // Never fails towards the caller.
  QCoro::Task<void> clear(bool forceRest);
  // Refused on a table bill.
  QCoro::Task<BasketResponse> activateParkingBasket(QString parkingBasketId);
  QCoro::Task<ConvertBasketToDraftResponse> convertBasketToDraft();
  void resetForNewSlaveSession();
  void resetAfterDraftInvoiceConversion();

 private:
  BasketContext& context_;
};

}  // namespace oklavo
