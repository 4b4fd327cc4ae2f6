#pragma once
// The activity list's state holder: loads pages of activities, turns the
// filter choices into query values, remembers the date range and the
// selections. One per open list screen (a factory in the registry).

#include <QCoroTask>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/base_cubit.h"
#include "feature/history/cubit/transaction_state.h"
#include "feature/history/service/transaction_service.h"

namespace oklavo {

// Optional lists and texts of a load; a list that is none is not sent.
struct TransactionLoadOptions {
  std::optional<std::vector<QString>> employeeIds;
  std::optional<std::vector<QString>> paymentTypes;
  std::optional<std::vector<QString>> salesPointIds;
  std::optional<std::vector<QString>> saleStatusIds;
  std::optional<std::vector<QString>> hasInvoiceIds;
  std::optional<std::vector<QString>> operationTypeIds;
  std::optional<QString> searchTerm;
  std::optional<qint64> page;
  bool append = false;
};

class TransactionCubit : public BaseCubit<TransactionState> {
 public:
  static constexpr int kPageSize = 15;

  explicit TransactionCubit(std::shared_ptr<TransactionListService> service);
  QString cubitName() const override { return QStringLiteral("TransactionCubit"); }

  QCoro::Task<void> loadSales(int pageSize, std::optional<QString> startDate = std::nullopt,
                              std::optional<QString> endDate = std::nullopt, TransactionLoadOptions options = {});
  QCoro::Task<void> searchByDateRange(QDateTime start, QDateTime end, int pageSize, TransactionLoadOptions options = {});
  QCoro::Task<void> reloadCurrentFilters();
  QCoro::Task<void> clearDateFilter();
  QCoro::Task<void> loadMore(std::optional<std::vector<QString>> employeeIds = std::nullopt,
                             std::optional<std::vector<QString>> paymentTypes = std::nullopt,
                             std::optional<std::vector<QString>> salesPointIds = std::nullopt,
                             std::optional<QString> searchTerm = std::nullopt);
  QCoro::Task<void> loadEmployees();
  QCoro::Task<void> loadSalesPointNames();

  void selectEmployeeIds(std::vector<QString> ids);
  void selectSalesPointIds(std::vector<QString> ids);
  void selectPaymentTypes(std::vector<QString> ids);
  void selectSaleStatusIds(std::vector<QString> ids);
  void selectHasInvoiceIds(std::vector<QString> ids);
  void selectOperationTypeIds(std::vector<QString> ids);

  // The state's six selections, an empty one as none.
  TransactionLoadOptions selectionsOfState() const;

  // Query translations (pure).
  static std::vector<qint64> toOperationTypeInts(const std::vector<QString>& values);
  static std::vector<QString> toPaymentTypeIds(const std::vector<QString>& values);
  static std::optional<bool> toHasInvoice(const std::vector<QString>& values);
  static QString dateText(const QDateTime& date);

 private:
  QCoro::Task<void> load(int pageSize, std::optional<QDateTime> stateStart, std::optional<QDateTime> stateEnd,
                         std::optional<QString> startText, std::optional<QString> endText, TransactionLoadOptions options,
                         bool keepPage1OnError);
  // A page size 15 load over the state's dates: a range search when both
  // are set, else a load with whichever date is set.
  QCoro::Task<void> loadWithStateDates(TransactionLoadOptions options);

  std::shared_ptr<TransactionListService> service_;
};

}  // namespace oklavo
