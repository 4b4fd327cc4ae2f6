#pragma once
// What the quick-add dialog asks of the sales catalogue, plugged in by the
// application at start-up (the catalogue's features use this one, not the
// other way round); a link that is not plugged in does nothing.

#include <QCoroTask>
#include <functional>

namespace oklavo {

struct QuickProductLinks {
  // Switches the sales search field's on-screen keyboard off.
  std::function<void()> disableSalesKeyboard;
  // Re-runs the sales screen's search, or reloads its category.
  std::function<QCoro::Task<void>()> refreshSalesProducts;

  static void set(QuickProductLinks links);
  static const QuickProductLinks& current();
};

}  // namespace oklavo
