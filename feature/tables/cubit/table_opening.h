#pragma once
// A tap on a table of the plan, or the seating of a reservation: open the
// table's bill when it has one; otherwise decide the guest count (given,
// asked when the plan's rules want it, else 1), open a session on the
// back-end and open the new bill. Opening a bill fills the table session,
// loads the table's basket in table mode and shows the basket screen (phone)
// or the sales screen; a bill that the back-end has closed meanwhile leads
// back to the plan. One tap is handled at a time: a tap while another is
// handled is dropped.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "feature/tables/model/table_plan_models.h"

namespace oklavo {

class TableBillBasket;
class TablePlanCubit;
class TableSessionCubit;

struct TableOpeningDeps {
  std::function<std::shared_ptr<TablePlanCubit>()> plan;
  std::function<std::shared_ptr<TableSessionCubit>()> session;
  std::function<std::shared_ptr<TableBillBasket>()> basket;
  // The guest count question from `initial`; none when closed without confirming.
  std::function<QCoro::Task<std::optional<int>>(int initial)> askGuests;
  // Shows the bill: the basket screen when `phone`, else the sales screen;
  // finishes when that screen is left.
  std::function<QCoro::Task<void>(bool phone)> showBill;
  std::function<void(QString)> showError;
};

class TableOpening {
 public:
  explicit TableOpening(TableOpeningDeps deps) : deps_(std::move(deps)) {}

  // `mounted` tells whether the caller's screen is still shown; `phone` is
  // the window's phone class at the tap. Failures are shown, not passed on;
  // true when the table's bill was opened (seating a reservation waits for
  // that before it marks the reservation arrived).
  QCoro::Task<bool> handleTableTap(TablePlanTable table, std::optional<int> guestsOverride,
                                   std::function<bool()> mounted, bool phone);
  bool busy() const { return *busy_; }

 private:
  QCoro::Task<bool> enterTableBasket(QString basketId, QString locationId, QString locationName, TablePlanRules rules,
                                     TablePlanTable table, std::function<bool()> mounted, bool phone);

  TableOpeningDeps deps_;
  std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
};

}  // namespace oklavo
