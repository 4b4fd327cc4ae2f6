#pragma once
// The state of the activity list: one of four variants (initial, loading,
// loaded, error) that all carry the chosen date range, the page, the rows on
// show, the staff, sales points and filter groups the filter sheet offers,
// and the six filter selections. `loaded` adds the whole reply, `error` the
// text to show.

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/model/read_only_list.h"
#include "feature/history/model/transaction_model.h"

namespace oklavo {

struct TransactionState {
  enum class Kind { initial, loading, loaded, error };

  Kind kind = Kind::initial;
  // Only in `loaded`.
  std::optional<TransactionResponse> data;
  // Only in `error`.
  QString message;

  std::optional<QDateTime> startDate;
  std::optional<QDateTime> endDate;
  qint64 currentPage = 1;
  bool hasMore = true;
  ReadOnlyList<TransactionItem> items;
  ReadOnlyList<Employee> employees;
  ReadOnlyList<SalesPoint> salesPoints;
  ReadOnlyList<TransactionFilter> filters;
  ReadOnlyList<QString> selectedEmployeeIds;
  ReadOnlyList<QString> selectedSalesPointIds;
  ReadOnlyList<QString> selectedPaymentTypes;
  ReadOnlyList<QString> selectedSaleStatusIds;
  ReadOnlyList<QString> selectedHasInvoiceIds;
  ReadOnlyList<QString> selectedOperationTypeIds;

  bool isInitial() const { return kind == Kind::initial; }
  bool isLoading() const { return kind == Kind::loading; }
  bool isLoaded() const { return kind == Kind::loaded; }
  bool isError() const { return kind == Kind::error; }

  // The same state as another variant (the data and message of the old
  // variant dropped).
  TransactionState as(Kind next) const {
    TransactionState s = *this;
    s.kind = next;
    if (next != Kind::loaded) s.data.reset();
    if (next != Kind::error) s.message.clear();
    return s;
  }

  bool operator==(const TransactionState&) const = default;
};

}  // namespace oklavo
