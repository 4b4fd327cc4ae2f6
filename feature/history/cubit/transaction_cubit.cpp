/*
 * Loads the activity list page by page and keeps the filter selections, date range and rows in one
 * state. The public loads differ in which dates, selections and page they choose, and all end in
 * load, which publishes loading, translates the choices into a query, awaits the service and
 * publishes loaded or error. Selecting a filter changes the state without loading, so a reload has
 * to follow for it to take effect. Staff and sales points can also be fetched on their own and are
 * written into the same state.
 */
#include "feature/history/cubit/transaction_cubit.h"

#include <QPointer>
#include <exception>

#include "core/model/json_read.h"
#include "l10n/history_texts_tr.h"

namespace oklavo {

namespace {

std::vector<QString> orEmpty(const std::optional<std::vector<QString>>& list) {
  return list ? *list : std::vector<QString>{};
}

// An empty selection becomes none, which searchByDateRange reads as "not given".
std::optional<std::vector<QString>> nonEmpty(const ReadOnlyList<QString>& list) {
  if (list.empty()) return std::nullopt;
  return list.toVector();
}

// A reply field of the wrong kind reads differently from every other failure.
QString failureMessage(const std::exception& e) {
  // Both the type and the word "expected" in its text are needed, so rewording that error in the
  // JSON reader changes what the user sees.
  if (dynamic_cast<const JsonReadError*>(&e) && QString::fromUtf8(e.what()).contains(QLatin1String("expected"))) {
    return texts::history::loadFailedWrongShape();
  }
  return texts::history::loadFailed();
}

}  // namespace

TransactionCubit::TransactionCubit(std::shared_ptr<TransactionListService> service)
    : BaseCubit(TransactionState{}), service_(std::move(service)) {}

// Accepts numbers as text or names in any letter case and drops whatever is neither: {" 3 ",
// "Sale", "foo"} gives {3, 1}. Spaces are trimmed for numbers but not for names.
std::vector<qint64> TransactionCubit::toOperationTypeInts(const std::vector<QString>& values) {
  // Keys must be lower case, because the value is lowered before the comparison. Two names share
  // code 5, so choosing both sends 5 twice.
  static const std::pair<const char*, qint64> table[] = {{"sale", 1},       {"currentaccountsale", 2},
                                                         {"collection", 3}, {"advancecollection", 4},
                                                         {"directcashcollection", 5}, {"payment", 5}};
  std::vector<qint64> out;
  for (const QString& value : values) {
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    if (ok) {
      out.push_back(number);
      continue;
    }
    const QString key = value.toLower();
    for (const auto& [name, code] : table) {
      if (key == QLatin1String(name)) {
        out.push_back(code);
        break;
      }
    }
  }
  return out;
}

// Unlike the operation types, names match by exact case and an unknown value goes out unchanged,
// which lets ready-made ids through: {"Cash", "", "2"} gives {"0", "2"}.
std::vector<QString> TransactionCubit::toPaymentTypeIds(const std::vector<QString>& values) {
  static const std::pair<const char*, const char*> table[] = {
      {"Cash", "0"}, {"CreditCard", "1"}, {"FoodCard", "2"}, {"CurrentAccount", "3"}, {"Partial", "4"}};
  std::vector<QString> out;
  for (const QString& value : values) {
    if (value.isEmpty()) continue;
    QString sent = value;
    for (const auto& [name, code] : table) {
      if (value == QLatin1String(name)) sent = QString::fromLatin1(code);
    }
    out.push_back(sent);
  }
  return out;
}

// Filters only on a single clear choice. None chosen, or both "true" and "false", means no
// restriction.
std::optional<bool> TransactionCubit::toHasInvoice(const std::vector<QString>& values) {
  if (values.size() != 1) return std::nullopt;
  if (values.front() == QLatin1String("true")) return true;
  if (values.front() == QLatin1String("false")) return false;
  return std::nullopt;
}

// Year, month and day with zero padding, so 5 March 2024 gives "2024-03-05"; the time of day is
// dropped.
QString TransactionCubit::dateText(const QDateTime& date) {
  const QDate d = date.date();
  return QStringLiteral("%1-%2-%3")
      .arg(d.year())
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// The texts given here go into the query alone; the state keeps the dates it already had.
QCoro::Task<void> TransactionCubit::loadSales(int pageSize, std::optional<QString> startDate,
                                              std::optional<QString> endDate, TransactionLoadOptions options) {
  co_await load(pageSize, state().startDate, state().endDate, std::move(startDate), std::move(endDate),
                std::move(options), false);
}

QCoro::Task<void> TransactionCubit::searchByDateRange(QDateTime start, QDateTime end, int pageSize,
                                                      TransactionLoadOptions options) {
  // Fills the lists the caller left out from the state. A list that is present but empty counts as
  // given and overrides the selection.
  const TransactionLoadOptions fromState = selectionsOfState();
  if (!options.employeeIds) options.employeeIds = fromState.employeeIds;
  if (!options.paymentTypes) options.paymentTypes = fromState.paymentTypes;
  if (!options.salesPointIds) options.salesPointIds = fromState.salesPointIds;
  if (!options.saleStatusIds) options.saleStatusIds = fromState.saleStatusIds;
  if (!options.hasInvoiceIds) options.hasInvoiceIds = fromState.hasInvoiceIds;
  if (!options.operationTypeIds) options.operationTypeIds = fromState.operationTypeIds;
  // A one-day range is sent as that day to the next.
  const QDateTime sentEnd = start.date() == end.date() ? end.addSecs(86400) : end;
  // The state gets the end the user chose, the query the shifted one: 5 March to 5 March 2024 is
  // sent as 2024-03-05 to 2024-03-06. Storing the shifted end would turn the next reload into a
  // two-day range.
  co_await load(pageSize, start, end, dateText(start), dateText(sentEnd), std::move(options), false);
}

QCoro::Task<void> TransactionCubit::loadWithStateDates(TransactionLoadOptions options) {
  const auto start = state().startDate;
  const auto end = state().endDate;
  if (start && end) {
    co_await searchByDateRange(*start, *end, kPageSize, std::move(options));
    co_return;
  }
  // With one date or none there is no one-day shift, and loadSales does not fill missing lists
  // from the state.
  std::optional<QString> startText = start ? std::optional<QString>(dateText(*start)) : std::nullopt;
  std::optional<QString> endText = end ? std::optional<QString>(dateText(*end)) : std::nullopt;
  co_await loadSales(kPageSize, startText, endText, std::move(options));
}

TransactionLoadOptions TransactionCubit::selectionsOfState() const {
  const TransactionState& s = state();
  TransactionLoadOptions o;
  o.employeeIds = nonEmpty(s.selectedEmployeeIds);
  o.paymentTypes = nonEmpty(s.selectedPaymentTypes);
  o.salesPointIds = nonEmpty(s.selectedSalesPointIds);
  o.saleStatusIds = nonEmpty(s.selectedSaleStatusIds);
  o.hasInvoiceIds = nonEmpty(s.selectedHasInvoiceIds);
  o.operationTypeIds = nonEmpty(s.selectedOperationTypeIds);
  return o;
}

QCoro::Task<void> TransactionCubit::reloadCurrentFilters() {
  // Passes the selections explicitly, since the path through loadSales would not add them.
  TransactionLoadOptions options = selectionsOfState();
  options.page = 1;
  co_await loadWithStateDates(std::move(options));
}

QCoro::Task<void> TransactionCubit::clearDateFilter() {
  TransactionLoadOptions options = selectionsOfState();
  options.page = 1;
  // Calls load directly: loadWithStateDates would pick up the very dates that are to be cleared.
  co_await load(kPageSize, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(options), true);
}

QCoro::Task<void> TransactionCubit::loadMore(std::optional<std::vector<QString>> employeeIds,
                                             std::optional<std::vector<QString>> paymentTypes,
                                             std::optional<std::vector<QString>> salesPointIds,
                                             std::optional<QString> searchTerm) {
  // Expects a first page to have been loaded: a fresh state has hasMore true and currentPage 1, so
  // the call would ask for page 2.
  if (!state().hasMore) co_return;
  const TransactionLoadOptions fromState = selectionsOfState();
  TransactionLoadOptions options;
  options.employeeIds = std::move(employeeIds);
  options.paymentTypes = std::move(paymentTypes);
  options.salesPointIds = std::move(salesPointIds);
  options.searchTerm = std::move(searchTerm);
  options.saleStatusIds = fromState.saleStatusIds;
  options.hasInvoiceIds = fromState.hasInvoiceIds;
  options.operationTypeIds = fromState.operationTypeIds;
  options.page = state().currentPage + 1;
  options.append = true;
  co_await loadWithStateDates(std::move(options));
}

QCoro::Task<void> TransactionCubit::load(int pageSize, std::optional<QDateTime> stateStart,
                                         std::optional<QDateTime> stateEnd, std::optional<QString> startText,
                                         std::optional<QString> endText, TransactionLoadOptions options,
                                         bool clearingDates) {
  const TransactionState before = state();
  // The page the state holds until a reply succeeds. When appending from page 2 the query asks for
  // 3 while the state stays at 2, so after a failure the next loadMore asks for 3 again.
  const qint64 basePage = clearingDates ? 1 : (options.append ? before.currentPage : 1);
  const ReadOnlyList<TransactionItem> kept = options.append ? before.items : ReadOnlyList<TransactionItem>{};

  TransactionState loading = before.as(TransactionState::Kind::loading);
  loading.startDate = stateStart;
  loading.endDate = stateEnd;
  loading.currentPage = basePage;
  // Appending keeps the rows on show during the request; any other load empties the list at once.
  loading.items = kept;
  emit(loading);

  ActivityListQuery query;
  query.startDate = std::move(startText);
  query.endDate = std::move(endText);
  query.types = toOperationTypeInts(orEmpty(options.operationTypeIds));
  query.employeeIds = orEmpty(options.employeeIds);
  query.paymentTypes = toPaymentTypeIds(orEmpty(options.paymentTypes));
  query.salesPointIds = orEmpty(options.salesPointIds);
  query.saleStatuses = orEmpty(options.saleStatusIds);
  query.hasInvoice = toHasInvoice(orEmpty(options.hasInvoiceIds));
  query.searchTerm = options.searchTerm;
  query.page = options.page.value_or(basePage);
  query.pageSize = pageSize;

  // A copy of its own, so the service outlives this object if the screen closes during the
  // request.
  std::shared_ptr<TransactionListService> service = service_;
  // Whoever held the list (the filter sheet's page, say) may let it go
  // while the reply is on its way: the reply is then for nobody.
  QPointer<TransactionCubit> self(this);
  // Declared outside the try so that success and failure share the one liveness check below,
  // before any member is touched.
  std::optional<TransactionResponse> reply;
  QString failure;
  try {
    reply = co_await service->listActivity(query);
  } catch (const std::exception& e) {
    failure = failureMessage(e);
  } catch (...) {
    failure = texts::history::loadFailed();
  }
  if (!self) co_return;

  // Selections, staff and sales points as they are when the reply arrives.
  const TransactionState now = state();
  if (!reply) {
    TransactionState error = now.as(TransactionState::Kind::error);
    error.message = failure;
    error.startDate = stateStart;
    error.endDate = stateEnd;
    error.currentPage = basePage;
    // Keeps loadMore possible after a failed page.
    error.hasMore = before.hasMore;
    error.items = kept;
    emit(error);
    co_return;
  }

  std::vector<TransactionItem> rows;
  // A reply without a result or items counts as zero rows, which also ends paging.
  if (reply->result && reply->result->items) rows = reply->result->items->toVector();
  const std::vector<TransactionFilter> groups =
      reply->result ? reply->result->filters.toVector() : std::vector<TransactionFilter>{};
  auto [staff, points] = employeesAndSalesPointsFromFilters(groups);

  TransactionState loaded = now.as(TransactionState::Kind::loaded);
  loaded.data = *reply;
  loaded.startDate = stateStart;
  loaded.endDate = stateEnd;
  loaded.currentPage = query.page;
  // A full page suggests that another follows: 15 rows of 15 give true, 14 give false. A list of
  // exactly 15 costs one more request, which comes back empty.
  loaded.hasMore = qint64(rows.size()) == pageSize;
  std::vector<TransactionItem> all = kept.toVector();
  all.insert(all.end(), rows.begin(), rows.end());
  loaded.items = std::move(all);
  // Groups that name no staff or sales points leave the lists already in the state, such as those
  // from loadEmployees.
  if (!staff.empty()) loaded.employees = std::move(staff);
  if (!points.empty()) loaded.salesPoints = std::move(points);
  // Must come after the two lists are settled, because the default groups are built from them.
  loaded.filters = groups.empty()
                       ? defaultTransactionFiltersWhenEmpty(loaded.employees.toVector(), loaded.salesPoints.toVector())
                       : groups;
  emit(loaded);
}

QCoro::Task<void> TransactionCubit::loadEmployees() {
  std::shared_ptr<TransactionListService> service = service_;
  QPointer<TransactionCubit> self(this);
  try {
    const EmployeeResponse reply = co_await service->listEmployees();
    if (!self) co_return;
    // Copied after the reply, not before the request, so selections and rows that changed
    // meanwhile survive.
    TransactionState next = state();
    next.employees = reply.result;
    emit(next);
  } catch (...) {
    // The staff list is optional: the filter sheet does without it.
  }
}

// Works like loadEmployees but fails on its own, so one list can arrive without the other.
QCoro::Task<void> TransactionCubit::loadSalesPointNames() {
  std::shared_ptr<TransactionListService> service = service_;
  QPointer<TransactionCubit> self(this);
  try {
    const SalesPointResponse reply = co_await service->listSalesPointNames();
    if (!self) co_return;
    TransactionState next = state();
    next.salesPoints = reply.result;
    emit(next);
  } catch (...) {
    // As for the staff list.
  }
}

// Replaces one selection and keeps everything else, the variant included. No request is made here.
#define OKLAVO_SELECT(method, field)              \
  void TransactionCubit::method(std::vector<QString> ids) { \
    TransactionState next = state();                \
    next.field = std::move(ids);                    \
    emit(next);                                     \
  }
// A new selection needs a line here, a field in the state, and its copy in selectionsOfState and
// searchByDateRange.
OKLAVO_SELECT(selectEmployeeIds, selectedEmployeeIds)
OKLAVO_SELECT(selectSalesPointIds, selectedSalesPointIds)
OKLAVO_SELECT(selectPaymentTypes, selectedPaymentTypes)
OKLAVO_SELECT(selectSaleStatusIds, selectedSaleStatusIds)
OKLAVO_SELECT(selectHasInvoiceIds, selectedHasInvoiceIds)
OKLAVO_SELECT(selectOperationTypeIds, selectedOperationTypeIds)
#undef OKLAVO_SELECT

}  // namespace oklavo
