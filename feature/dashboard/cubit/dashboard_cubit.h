#pragma once
// The dashboard of the signed-in till: the sorted widgets, the period last
// applied to each, the period of the whole dashboard and the server's period
// options. One per process (rebuilt by a registry reset); the screen starts
// the first load each time it opens.

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/base_cubit.h"
#include "feature/dashboard/model/dashboard_models.h"

namespace oklavo {

class DashboardService;

struct DashboardState {
  enum class Kind { initial, loading, loaded, error };
  Kind kind = Kind::initial;
  // loaded
  std::vector<DashboardWidget> widgets;
  std::optional<QString> updatingWidgetId;
  std::optional<QHash<QString, int>> widgetPeriods;
  int selectedGlobalPeriod = int(WidgetQueryPeriod::today);
  bool isRefreshingAll = false;
  std::optional<std::vector<PeriodOption>> globalPeriodOptions;
  // error
  QString message;

  static DashboardState loading() { return {.kind = Kind::loading}; }
  static DashboardState error(QString message) { return {.kind = Kind::error, .message = std::move(message)}; }
  bool isLoaded() const { return kind == Kind::loaded; }
  // The widget's entry in `widgetPeriods`, when there is one.
  std::optional<int> periodOf(const std::optional<QString>& widgetId) const;
  bool operator==(const DashboardState&) const = default;
};

// The loaded state by the name the rest of the till gives it: the widgets
// and the global period choices of one answer.
inline DashboardState DashboardLoaded(std::vector<DashboardWidget> widgets,
                                      std::optional<std::vector<PeriodOption>> globalPeriodOptions) {
  DashboardState s{.kind = DashboardState::Kind::loaded};
  s.widgets = std::move(widgets);
  s.globalPeriodOptions = std::move(globalPeriodOptions);
  return s;
}

class DashboardCubit : public BaseCubit<DashboardState> {
 public:
  explicit DashboardCubit(std::shared_ptr<DashboardService> service, QObject* parent = nullptr);
  QString cubitName() const override { return QStringLiteral("DashboardCubit"); }

  // The whole dashboard afresh.
  QCoro::Task<void> loadWidgets();
  // One widget for another period; only while loaded. A failure keeps the old
  // data and clears the marker.
  QCoro::Task<void> loadWidgetsWithPeriod(QString widgetId, int period);
  // Every widget with an id for another period; only while loaded.
  QCoro::Task<void> loadWidgetsWithGlobalPeriod(int period);
  // Every widget again, each for the period last applied to it (the global
  // period for one never reloaded), in one request; the periods stay. Only
  // in the loaded state.
  QCoro::Task<void> reloadWidgets();

 private:
  std::shared_ptr<DashboardService> service_;
  // Bumped by each first load: only the latest one publishes its outcome.
  int loadGeneration_ = 0;
};

}  // namespace oklavo
