/*
 * Turns a tap on a table into an open bill, as coroutines that span the guest question, the
 * session request and the basket load. handleTableTap picks the way: a table that has a bill goes
 * straight to enterTableBasket, while one without first gets a session from the plan cubit and
 * then takes the same path. The screen may vanish during a wait, so the mounted callback is asked
 * again before the flow goes on. The shared busy flag spans the whole flow, and failures while
 * opening end as shown text plus a background refresh of the plan.
 */
#include "feature/tables/cubit/table_opening.h"

#include "core/diagnostics/log_categories.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "feature/tables/cubit/table_plan_cubit.h"
#include "feature/tables/cubit/table_session_cubit.h"
#include "feature/tables/public/table_bill_basket.h"
#include "l10n/table_texts_tr.h"

namespace oklavo {

namespace {

// Raises the shared flag for the life of a coroutine, so each co_return and each exception lowers
// it again. It holds its own reference to the bool, which stays valid even when the TableOpening
// is destroyed during a wait.
struct Flag {
  std::shared_ptr<bool> flag;
  explicit Flag(std::shared_ptr<bool> f) : flag(std::move(f)) { *flag = true; }
  ~Flag() { *flag = false; }
};

void refreshInBackground(const std::shared_ptr<TablePlanCubit>& plan) {
  if (plan && !plan->isClosed()) unawaited(plan->refresh());
}

// A TableOpenFailure carries its text unprefixed. From other errors the first "Exception: " is cut
// out wherever it stands, so "Exception: no reply" becomes "no reply".
QString shownText(const std::exception& error) {
  if (const auto* open = dynamic_cast<const TableOpenFailure*>(&error)) return open->message();
  QString text = QString::fromUtf8(error.what());
  const QString prefix = QStringLiteral("Exception: ");
  const qsizetype at = text.indexOf(prefix);
  if (at >= 0) text.remove(at, prefix.size());
  return text;
}

}  // namespace

QCoro::Task<bool> TableOpening::handleTableTap(TablePlanTable table, std::optional<int> guestsOverride,
                                               std::function<bool()> mounted, bool phone) {
  if (*busy_) co_return false;
  Flag handling(busy_);
  const std::shared_ptr<TablePlanCubit> plan = deps_.plan();
  TablePlanRules rules;
  QString locationId;
  QString locationName;
  // Rules and location are copied before the first wait, because the loaded pointer aims into the
  // cubit's state, which the next emit replaces. A table not found in the plan leaves the location
  // texts null.
  if (const TablePlanLoaded* loaded = plan ? plan->loaded() : nullptr) {
    rules = loaded->rules;
    bool found = false;
    for (const TablePlanLocation& location : loaded->locations) {
      for (const TablePlanTable& t : location.tables) found = found || t.id == table.id;
      if (found) {
        locationId = location.id;
        locationName = location.name;
        break;
      }
    }
  }

  if (table.status == TableStatus::occupied && table.basketId) {
    const QString basketId = *table.basketId;
    const bool entered = co_await enterTableBasket(basketId, locationId, locationName, rules, table, mounted, phone);
    co_return entered;
  }

  int guests = 1;
  if (guestsOverride) {
    guests = *guestsOverride;
  } else if (rules.askGuests) {
    const int start = 2;
    const std::optional<int> chosen = co_await deps_.askGuests(start);
    if (!chosen) co_return false;
    guests = *chosen;
  }
  if (!mounted()) co_return false;

  QString failure;
  bool entered = false;
  try {
    if (!plan) throw TableOpenFailure(texts::tables::openFailed());
    const QString tableId = table.id;
    const OpenTableSessionResult opened = co_await plan->openTable(guests, tableId);
    if (!opened.basketId) throw TableOpenFailure(texts::tables::openFailed());
    if (!mounted()) co_return false;
    // The plan's entry predates the new session, so a copy receives the guest count and ids that
    // the session state is filled from.
    TablePlanTable copy = table;
    copy.guests = guests;
    copy.sessionId = opened.sessionId;
    copy.basketId = opened.basketId;
    const QString basketId = *opened.basketId;
    entered = co_await enterTableBasket(basketId, locationId, locationName, rules, copy, mounted, phone);
  } catch (const std::exception& error) {
    ProjectLogger::error(lcGeneral(), QStringLiteral("handleTableTap: open/enter table failed"),
                         ProjectLogger::scrub(QString::fromUtf8(error.what()).left(300)));
    failure = shownText(error);
    // A null failure means success below, so an error without text gets the general message
    // instead.
    if (failure.isEmpty()) failure = texts::tables::openFailed();
  }
  if (failure.isNull()) co_return entered;
  deps_.showError(failure);
  refreshInBackground(plan);
  co_return false;
}

QCoro::Task<bool> TableOpening::enterTableBasket(QString basketId, QString locationId, QString locationName,
                                                 TablePlanRules rules, TablePlanTable table,
                                                 std::function<bool()> mounted, bool phone) {
  const std::shared_ptr<TableSessionCubit> session = deps_.session();
  const std::shared_ptr<TableBillBasket> basket = deps_.basket();
  const std::shared_ptr<TablePlanCubit> plan = deps_.plan();
  if (!session || !basket) co_return false;
  session->enter(std::move(locationId), std::move(locationName), std::move(rules), table);
  const QString tableId = table.id;
  co_await basket->loadBasketById(basketId, tableId);
  // The staleness is known only after the load. Table mode and the session filled above are undone
  // even when the caller's screen is gone; only the message and the refresh need that screen.
  if (basket->isStaleTableSession()) {
    co_await basket->exitTableMode();
    session->clear();
    if (mounted()) {
      deps_.showError(texts::tables::staleBill());
      refreshInBackground(plan);
    }
    co_return false;
  }
  if (!mounted()) co_return false;
  // Not awaited: the tap is handled once the bill is shown; the plan is read
  // again when the bill screen is left.
  unawaited([](std::function<QCoro::Task<void>(bool)> show, bool phoneLayout,
               std::weak_ptr<TablePlanCubit> weakPlan) -> QCoro::Task<void> {
    // The values come in as parameters because a coroutine keeps those in its frame, whereas
    // captures would die with the temporary lambda. The weak pointer lets the plan go away while
    // the bill is shown; a null lock skips the refresh.
    co_await show(phoneLayout);
    refreshInBackground(weakPlan.lock());
  }(deps_.showBill, phone, plan));
  co_return true;
}

}  // namespace oklavo
