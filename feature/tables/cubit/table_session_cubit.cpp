/*
 * Holds the session of the table whose bill is open and runs the back-end actions on it. enter
 * fills the state and clear empties it; in between, the four actions each mark their own operation
 * as loading and hand a request to run. run makes the call, maps each outcome to idle or an error
 * text, and applies the matching change to the state. The actions return false at once when there
 * is no session id, which run relies on.
 */
#include "feature/tables/cubit/table_session_cubit.h"

#include <nlohmann/json.hpp>

#include "core/config/error_message_config.h"
#include "core/http/http_types.h"
#include "core/utils/api_error_handler.h"
#include "feature/tables/service/table_plan_service.h"
#include "l10n/table_texts_tr.h"

namespace oklavo {

int TableSessionState::currentOpenMinutes(const QDateTime& now) const {
  if (!openedAt) return openMinutes;
  const qint64 elapsedMs = openedAt->msecsTo(now);
  // Whole minutes, rounded down: 125000 ms gives 2. If the clock was set back to before the
  // opening, the result is 0 instead of a negative number.
  return elapsedMs < 0 ? 0 : static_cast<int>(elapsedMs / 60000);
}

TableSessionCubit::TableSessionCubit(std::shared_ptr<TablePlanService> service, AuthorizationSource authorization,
                                     Clock* clock)
    : BaseCubit(TableSessionState{}), service_(std::move(service)), authorization_(std::move(authorization)), clock_(clock) {}

TableSessionCubit::~TableSessionCubit() { *alive_ = false; }

void TableSessionCubit::enter(QString locationId, QString locationName, TablePlanRules rules,
                              const TablePlanTable& table) {
  TableSessionState next;
  next.sessionId = table.sessionId;
  next.tableId = table.id;
  next.tableName = table.name;
  next.locationId = std::move(locationId);
  next.locationName = std::move(locationName);
  next.guests = table.guests;
  next.waiterName = table.waiterName;
  // The plan gives an age, not a moment, so the opening time is counted back from now: 25 minutes
  // means 1500 seconds ago. From then on the age grows without another read of the plan.
  next.openedAt = clockOr(clock_).now().addSecs(-60LL * table.openMinutes);
  next.openMinutes = table.openMinutes;
  next.rules = std::move(rules);
  emit(std::move(next));
}

void TableSessionCubit::clear() {
  // With no session nothing is emitted, so repeated calls do not wake the listeners.
  if (state().hasSession()) emit(TableSessionState{});
}

// The operation's status and the change to the session go out in one emit, so listeners never see
// one without the other. An empty change alters the status alone.
void TableSessionCubit::setOp(Op op, TableOpState value, const std::function<void(TableSessionState&)>& change) {
  TableSessionState next = state();
  switch (op) {
    case Op::guests: next.updateGuestCountState = std::move(value); break;
    case Op::move: next.moveTableState = std::move(value); break;
    case Op::merge: next.mergeTableState = std::move(value); break;
    case Op::close: next.closeSessionState = std::move(value); break;
  }
  if (change) change(next);
  emit(std::move(next));
}

QCoro::Task<bool> TableSessionCubit::run(Op op, Call call, Change onSuccess, Change onFailure) {
  std::shared_ptr<bool> alive = alive_;
  const std::optional<QString> authorization = authorization_ ? authorization_() : std::nullopt;
  if (!authorization) {
    setOp(op, TableOpState::error(texts::tables::authorizationMissing()), onFailure);
    co_return false;
  }
  // Requires a session id, which the callers check. It is copied before the wait, so the request
  // keeps its target even if the state changes meanwhile.
  const QString sessionId = *state().sessionId;
  std::optional<ApiResult<TableSessionActionResult>> reply;
  QString failure;
  try {
    const std::optional<QString> auth = authorization;
    const QString id = sessionId;
    reply = co_await call(auth, id);
  } catch (const http::HttpFailure& error) {
    failure = ApiErrorHandler::handleHttpError<TableSessionActionResult>(
        error, [](const Json& json) { return TableSessionActionResult::fromJson(json); });
  } catch (const std::exception& error) {
    // Errors other than HTTP failures get the gateway message if one matches, else the generic
    // text for this area.
    const std::optional<QString> gateway = ErrorMessageConfig::getApiGatewayMessage(ErrorValue(error));
    failure = gateway ? *gateway : ErrorMessageConfig::resolveGeneric(QStringLiteral("tableSession"), ErrorValue(error));
  }
  // Nothing may touch the state once the cubit is gone. The caller then gets false whatever the
  // back-end answered.
  if (!*alive) co_return false;
  if (!reply) {
    setOp(op, TableOpState::error(failure), onFailure);
    co_return false;
  }
  // Success is judged by the status code inside the reply's meta, so a reply without meta counts
  // as a failure.
  if (reply->meta && reply->meta->statusCode == 200) {
    setOp(op, TableOpState::idle(), onSuccess);
    co_return true;
  }
  setOp(op, TableOpState::error(ApiErrorHandler::getErrorMessage(reply->meta)), onFailure);
  co_return false;
}

QCoro::Task<bool> TableSessionCubit::updateGuestCount(int guests) {
  if (!state().sessionId) co_return false;
  const int before = state().guests;
  // The new count is shown before the back-end confirms it. With 2 guests and a request for 5, the
  // state shows 5 at once and goes back to 2 if the call fails.
  setOp(Op::guests, TableOpState::loading(), [guests](TableSessionState& s) { s.guests = guests; });
  std::shared_ptr<TablePlanService> service = service_;
  const Call call = [service, guests](std::optional<QString> authorization, QString sessionId) {
    return service->updateGuestCount(std::move(authorization), std::move(sessionId), UpdateGuestCountRequest{guests});
  };
  // Set again on success, because the state may have been replaced during the wait.
  const Change keep = [guests](TableSessionState& s) { s.guests = guests; };
  const Change restore = [before](TableSessionState& s) { s.guests = before; };
  const bool ok = co_await run(Op::guests, call, keep, restore);
  co_return ok;
}

QCoro::Task<bool> TableSessionCubit::moveTable(QString targetLocationName, QString targetTableId,
                                               QString targetTableName) {
  if (!state().sessionId) co_return false;
  setOp(Op::move, TableOpState::loading());
  std::shared_ptr<TablePlanService> service = service_;
  const Call call = [service, targetTableId](std::optional<QString> authorization, QString sessionId) {
    return service->moveTableSession(std::move(authorization), std::move(sessionId), MoveTableSessionRequest{targetTableId});
  };
  // Table and location names change only after the back-end agrees, so a failed move leaves the
  // old table in place and needs no restoring.
  const Change moved = [targetLocationName, targetTableId, targetTableName](TableSessionState& s) {
    s.tableId = targetTableId;
    s.tableName = targetTableName;
    s.locationName = targetLocationName;
  };
  const Change none;
  const bool ok = co_await run(Op::move, call, moved, none);
  co_return ok;
}

QCoro::Task<bool> TableSessionCubit::mergeWith(int otherGuests, QString otherSessionId) {
  if (!state().sessionId) co_return false;
  setOp(Op::merge, TableOpState::loading());
  std::shared_ptr<TablePlanService> service = service_;
  const Call call = [service, otherSessionId](std::optional<QString> authorization, QString sessionId) {
    return service->mergeTableSessions(std::move(authorization), MergeTableSessionsRequest{sessionId, otherSessionId});
  };
  // Added to the count as it stands when the reply arrives: 4 guests merged with 3 give 7.
  const Change merged = [otherGuests](TableSessionState& s) { s.guests += otherGuests; };
  const Change none;
  const bool ok = co_await run(Op::merge, call, merged, none);
  co_return ok;
}

QCoro::Task<bool> TableSessionCubit::closeSession() {
  if (!state().sessionId) co_return false;
  setOp(Op::close, TableOpState::loading());
  std::shared_ptr<TablePlanService> service = service_;
  const Call call = [service](std::optional<QString> authorization, QString sessionId) {
    return service->closeTableSession(std::move(authorization), std::move(sessionId), CloseTableSessionRequest{false});
  };
  // Success changes only the operation's status. The session fields stay until clear or the next
  // enter.
  const Change none;
  const bool ok = co_await run(Op::close, call, none, none);
  co_return ok;
}

}  // namespace oklavo

#include "moc_table_session_cubit.cpp"
