#pragma once
// What the basket engine asks of the sales catalogue state (SalesCubit): to
// drop its selection marks and to re-derive them from the basket. The
// catalogue state implements it and is registered under this type.

namespace oklavo {

class SalesBasketSync {
 public:
  virtual ~SalesBasketSync() = default;
  virtual void clearSelection() = 0;
  virtual void syncWithBasket() = 0;
};

}  // namespace oklavo
