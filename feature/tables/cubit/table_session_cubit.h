#pragma once
// The table session whose bill is being worked on, and the four session
// operations (guest count, move, merge, close), each with its own progress
// so one can fail while the others stay usable. Each operation answers true
// exactly when the back-end confirmed the change; on false its progress
// holds the text to show.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/model/api_result.h"
#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"
#include "feature/basket/public/table_session_ops.h"
#include "feature/tables/model/table_plan_models.h"

namespace oklavo {

class TablePlanService;

struct TableSessionState {
  std::optional<QString> sessionId;
  std::optional<QString> tableId;
  std::optional<QString> tableName;
  std::optional<QString> locationId;
  std::optional<QString> locationName;
  int guests = 0;
  std::optional<QString> waiterName;
  std::optional<QDateTime> openedAt;
  int openMinutes = 0;
  TablePlanRules rules;
  TableOpState updateGuestCountState;
  TableOpState moveTableState;
  TableOpState mergeTableState;
  TableOpState closeSessionState;

  bool hasSession() const { return sessionId && tableId; }
  // Whole minutes open at `now`: the plan's figure without an opening time.
  int currentOpenMinutes(const QDateTime& now) const;
  bool operator==(const TableSessionState&) const = default;
};

class TableSessionCubit : public BaseCubit<TableSessionState> {
  Q_OBJECT
 public:
  using AuthorizationSource = std::function<std::optional<QString>()>;

  TableSessionCubit(std::shared_ptr<TablePlanService> service, AuthorizationSource authorization,
                    Clock* clock = nullptr);
  ~TableSessionCubit() override;

  void enter(QString locationId, QString locationName, TablePlanRules rules, const TablePlanTable& table);
  void clear();
  QCoro::Task<bool> updateGuestCount(int guests);
  QCoro::Task<bool> moveTable(QString targetLocationName, QString targetTableId, QString targetTableName);
  QCoro::Task<bool> mergeWith(int otherGuests, QString otherSessionId);
  QCoro::Task<bool> closeSession();

  int currentOpenMinutes() const { return state().currentOpenMinutes(clockOr(clock_).now()); }

 private:
  enum class Op { guests, move, merge, close };
  void setOp(Op op, TableOpState value, const std::function<void(TableSessionState&)>& change = {});
  using Call = std::function<QCoro::Task<ApiResult<TableSessionActionResult>>(std::optional<QString>, QString)>;
  using Change = std::function<void(TableSessionState&)>;
  // Runs one request with the shared pattern; `onSuccess` and `onFailure`
  // change the state current at the reply.
  QCoro::Task<bool> run(Op op, Call call, Change onSuccess, Change onFailure);

  std::shared_ptr<TablePlanService> service_;
  AuthorizationSource authorization_;
  Clock* clock_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oklavo
