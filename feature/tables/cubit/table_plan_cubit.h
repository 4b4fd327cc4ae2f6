#pragma once
// The one state holder of the table plan. It reads the plan, drops entries
// without an id (and tables without a name), shows a table that a payment
// has just closed as free until the back-end agrees (re-reading every 3
// seconds within 8 seconds of the closing), and keeps the chosen location
// and view mode across reloads. The plan has no live updates: it changes
// only when `load` or `refresh` runs.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"
#include "feature/tables/model/table_plan_models.h"

namespace oklavo {

class TablePlanService;

// Which table a completed payment closed last, and when; one per process.
class RecentlyClosedTableNotifier {
 public:
  static constexpr qint64 kWindowMs = 8000;
  static void markClosed(const QString& tableId, Clock* clock = nullptr);
  // The stored id while no more than 8 seconds have passed since it was
  // stored; none before any closing and after that window.
  static std::optional<QString> recentlyClosedTableId(Clock* clock = nullptr);
  static void resetForTesting();
};

enum class TablePlanViewMode { grid, list };

struct TablePlanInitial {
  bool operator==(const TablePlanInitial&) const = default;
};
struct TablePlanLoading {
  bool operator==(const TablePlanLoading&) const = default;
};
struct TablePlanEmpty {
  bool operator==(const TablePlanEmpty&) const = default;
};
struct TablePlanError {
  QString message;
  bool operator==(const TablePlanError&) const = default;
};
struct TablePlanLoaded {
  TablePlanRules rules;
  std::vector<TablePlanLocation> locations;
  std::optional<QString> templateId;
  std::optional<QString> templateName;
  std::optional<TablePlanSummary> summary;
  QString selectedLocationId = QStringLiteral("all");
  TablePlanViewMode viewMode = TablePlanViewMode::grid;

  // Every location for "all", else the ones with the selected id.
  std::vector<TablePlanLocation> visibleLocations() const;
  std::vector<TablePlanTable> visibleTables() const;
  bool operator==(const TablePlanLoaded&) const = default;
};

using TablePlanState = std::variant<TablePlanInitial, TablePlanLoading, TablePlanLoaded, TablePlanEmpty, TablePlanError>;
QString toString(const TablePlanState& state);

// The reply-independent failure of opening a table, carrying the text to show.
class TableOpenFailure : public std::runtime_error {
 public:
  explicit TableOpenFailure(const QString& message)
      : std::runtime_error(("Exception: " + message).toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class TablePlanCubit : public BaseCubit<TablePlanState> {
  Q_OBJECT
 public:
  using AuthorizationSource = std::function<std::optional<QString>()>;

  TablePlanCubit(std::shared_ptr<TablePlanService> service, AuthorizationSource authorization,
                 Clock* clock = nullptr, TimerSource* timers = nullptr);
  ~TablePlanCubit() override;

  QCoro::Task<void> load();
  QCoro::Task<void> refresh();
  void selectLocation(const QString& locationId);
  void setViewMode(TablePlanViewMode mode);
  // Opens a table session; throws `TableOpenFailure` with the user's text,
  // or passes any other error on. The state does not change.
  QCoro::Task<OpenTableSessionResult> openTable(int guests, QString tableId);

  const TablePlanLoaded* loaded() const { return std::get_if<TablePlanLoaded>(&state()); }

  // Cleaning of a reply: locations without id and tables without id or name dropped.
  static TablePlanResult sanitize(TablePlanResult result);

 private:
  QCoro::Task<void> fetch();
  // True when a busy table was shown free (a re-read is due).
  bool applyRecentlyClosedOverride(TablePlanResult& result) const;

  std::shared_ptr<TablePlanService> service_;
  AuthorizationSource authorization_;
  Clock* clock_;
  TimerSource* timers_;
  std::vector<TimerHandle> rereads_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Reads are numbered as they start; an answer older than the one shown is
  // dropped, so a slow early read never shows a table free that a later
  // read already showed taken.
  std::uint64_t fetchesStarted_ = 0;
  std::uint64_t fetchShown_ = 0;
};

}  // namespace oklavo
