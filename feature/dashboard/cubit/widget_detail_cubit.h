#pragma once
// The records behind one dashboard item, a page of 25 at a time: the first
// page starts over (loading, then loaded or error), each later page is
// appended to what is shown. A later page that fails leaves the table as it
// was, so the next scroll to the end asks for it again. Made anew for each
// drill-down screen.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/base_cubit.h"
#include "feature/dashboard/model/widget_detail_models.h"

namespace oklavo {

class DashboardService;
class LocalizationCubit;

struct WidgetDetailState {
  enum class Kind { initial, loading, loaded, error };
  Kind kind = Kind::initial;
  // loaded
  QString title;
  std::vector<DataTableColumn> columns;
  std::vector<DataTableRow> rows;
  int totalCount = 0;
  int page = 0;
  int pageSize = WidgetDetailRequest::kPageSize;
  bool isLoadingMore = false;
  // error (Turkish)
  QString message;

  static WidgetDetailState loading() { return {.kind = Kind::loading}; }
  static WidgetDetailState error(QString message) { return {.kind = Kind::error, .message = std::move(message)}; }
  bool isLoaded() const { return kind == Kind::loaded; }
  // Whether a further page exists and none is on its way.
  bool mayLoadMore() const { return isLoaded() && !isLoadingMore && int(rows.size()) < totalCount; }
  WidgetDetailState withLoadingMore(bool value) const {
    WidgetDetailState copy = *this;
    copy.isLoadingMore = value;
    return copy;
  }
  bool operator==(const WidgetDetailState&) const = default;
};

class WidgetDetailCubit : public BaseCubit<WidgetDetailState> {
 public:
  // Without a localisation holder no language header is given.
  WidgetDetailCubit(std::shared_ptr<DashboardService> service, std::shared_ptr<LocalizationCubit> localization,
                    QObject* parent = nullptr);
  QString cubitName() const override { return QStringLiteral("WidgetDetailCubit"); }

  // Loads one page and publishes the outcome; page 2 or later appends while
  // loaded, anything else starts over.
  QCoro::Task<void> loadDetail(QString widgetId, std::optional<QString> itemKey, std::optional<int> period,
                               std::optional<QDateTime> startDate, std::optional<QDateTime> endDate, int page);

 private:
  std::shared_ptr<DashboardService> service_;
  std::shared_ptr<LocalizationCubit> localization_;
};

}  // namespace oklavo
