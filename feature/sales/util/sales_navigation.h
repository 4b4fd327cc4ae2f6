#pragma once
// Leaving the sales screen, and going back to the table plan after a table's
// bill was paid. Each routine runs once at a time (a second call while one
// runs returns at once); an error of an awaited step releases the routine and
// reaches the caller.

#include <QCoroTask>

namespace oklavo {

class AppRouter;

class SalesNavigation {
 public:
  // Outside table mode: the sales screen is replaced by home. In table mode:
  // one route back when there is one, else home with the table plan on top
  // (and the plan refreshed, not awaited); then table mode ends and the
  // table session is cleared.
  static QCoro::Task<void> leaveSalesScreen(AppRouter& router);
  // Marks the table closed (in table mode), ends table mode, clears the
  // session, shows home with the table plan on top and refreshes the plan.
  static QCoro::Task<void> returnToTablePlanAfterPaymentComplete(AppRouter& router);

  static bool isLeaving() { return leaving_; }
  static bool isReturning() { return returning_; }

 private:
  static inline bool leaving_ = false;
  static inline bool returning_ = false;
};

}  // namespace oklavo
