#pragma once
// The table context the sales screen leaves behind in restaurant use, as the
// navigation routines of the sales screens reach it through the registry:
// the basket engine's table mode, the open table session, the table plan and
// the list of tables just closed by a payment. A link that is not
// registered is skipped.

#include <QCoroTask>
#include <QString>
#include <optional>

namespace oklavo {

// The basket engine's table mode.
class SalesTableContext {
 public:
  virtual ~SalesTableContext() = default;
  // The table whose bill is open; none outside table mode.
  virtual std::optional<QString> tableModeTableId() const = 0;
  virtual QCoro::Task<void> exitTableMode() = 0;
};

// The open table session (TableSessionCubit).
class TableSessionLink {
 public:
  virtual ~TableSessionLink() = default;
  // Back to the empty session when one is held.
  virtual void clear() = 0;
};

// The table plan (TablePlanCubit).
class TablePlanLink {
 public:
  virtual ~TablePlanLink() = default;
  // Reloads the plan without showing a loading state.
  virtual QCoro::Task<void> refresh() = 0;
};

// Tables just closed by a completed payment (RecentlyClosedTableNotifier).
class RecentlyClosedTablesLink {
 public:
  virtual ~RecentlyClosedTablesLink() = default;
  virtual void markClosed(const QString& tableId) = 0;
};

}  // namespace oklavo
