#pragma once
// The basket's waiting timers: one pending quantity send per line, and how
// long a change sent over the basket hub waits for the basket the hub pushes
// back (a basket discount, and each line operation on its own).

#include <QString>
#include <array>

#include "core/utils/clock.h"
#include "core/utils/debounce_mixin.h"
#include "feature/basket/cubit/basket_session.h"

namespace oklavo {

class BasketContext;

class BasketTimers {
 public:
  explicit BasketTimers(BasketContext& context);
  BasketTimers(const BasketTimers&) = delete;
  BasketTimers& operator=(const BasketTimers&) = delete;

  // Keyed by line id.
  DebounceMixin& quantityDebounce() { return quantityDebounce_; }

  // Without the pushed basket in time the discount ends in "not confirmed".
  void armDiscountConfirmation();
  void cancelDiscountConfirmation() { discountConfirmation_.cancel(); }
  // A line change sent over the hub waits as long as a basket discount does;
  // without the pushed basket its operation ends in `message`. `field` is one
  // of the line discount, quantity, removal and price states.
  void armLineConfirmation(BasketOpField field, QString message, const char* command);
  // The pushed basket came: nothing waits for it any more.
  void cancelConfirmations();
  void stopAll();

 private:
  struct LineConfirmation {
    BasketOpField field;
    TimerHandle timer;
  };

  BasketContext& context_;
  DebounceMixin quantityDebounce_;
  TimerHandle discountConfirmation_;
  std::array<LineConfirmation, 4> lineConfirmations_;
};

}  // namespace oklavo
