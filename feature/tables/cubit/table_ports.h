#pragma once
// The table plan and the table session as the rest of the till reaches them
// through the registry: the bill views of the basket screen
// (`TableSessionOps`, `TablePlanOps`) and the sales screens' navigation
// (`TableSessionLink`, `TablePlanLink`, `RecentlyClosedTablesLink`). Each is
// a thin view over the one state holder.

#include <memory>

#include "feature/basket/public/table_session_ops.h"
#include "feature/sales/public/sales_table_links.h"

namespace oklavo {

class TablePlanCubit;
class TableSessionCubit;

class TableSessionPort final : public TableSessionOps, public TableSessionLink {
 public:
  explicit TableSessionPort(std::shared_ptr<TableSessionCubit> cubit);
  TableSessionSnapshot session() const override;
  QCoro::Task<bool> updateGuestCount(int guests) override;
  QCoro::Task<bool> moveTable(QString targetLocationName, QString targetTableId, QString targetTableName) override;
  QCoro::Task<bool> mergeWith(int otherGuests, QString otherSessionId) override;
  QCoro::Task<bool> closeSession() override;
  void clear() override;

 private:
  std::shared_ptr<TableSessionCubit> cubit_;
};

class TablePlanPort final : public TablePlanOps, public TablePlanLink {
 public:
  explicit TablePlanPort(std::shared_ptr<TablePlanCubit> cubit);
  TablePlanSnapshot plan() const override;
  QCoro::Task<void> refresh() override;
  void selectLocation(const QString& locationId) override;

 private:
  std::shared_ptr<TablePlanCubit> cubit_;
};

class RecentlyClosedTablesPort final : public RecentlyClosedTablesLink {
 public:
  void markClosed(const QString& tableId) override;
};

}  // namespace oklavo
