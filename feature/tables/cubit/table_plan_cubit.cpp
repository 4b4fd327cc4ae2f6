/*
 * Reads the table plan from the service and turns each answer into one state: loaded, empty or
 * error. load and refresh share fetch, which cleans the reply, lays the recently closed table over
 * it and carries the user's choices into the new state. Reads may overlap, so they are ordered by
 * ticket, and a shared alive flag guards what resumes after the cubit is gone. The closed table
 * sits in one process-wide slot, written through the notifier and read during fetch. openTable
 * uses the same service but reports by return value or exception, not by state.
 */
#include "feature/tables/cubit/table_plan_cubit.h"

#include <nlohmann/json.hpp>

#include "core/http/http_types.h"
#include "core/model/text_form.h"
#include "core/utils/api_error_handler.h"
#include "core/utils/unawaited.h"
#include "feature/tables/service/table_plan_service.h"
#include "l10n/table_texts_tr.h"

namespace oklavo {

namespace {

const QString kTemplateNotFound = QStringLiteral("Error.TableTemplateNotFound");

// A single slot: a second closing within the window replaces the first, whose table then shows
// whatever the back-end says.
struct Closed {
  std::optional<QString> tableId;
  qint64 atMs = 0;
};
Closed& closedTable() {
  static Closed closed;
  return closed;
}

// The error code of a transport failure's reply: none when there is no reply,
// it is not a JSON object or its meta cannot be read.
std::optional<QString> errorCodeOf(const http::HttpFailure& failure) {
  if (!failure.response()) return std::nullopt;
  try {
    const std::optional<Json> body = failure.response()->json();
    if (!body || !body->is_object()) return std::nullopt;
    const std::optional<ApiMeta> meta = detail::readEnvelopeMeta(*body);
    return meta ? meta->errorCode : std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

// Fields not copied here take the model's defaults, so the guests, session and basket of the
// closed bill do not linger on the table.
TablePlanTable freeCopy(const TablePlanTable& table) {
  TablePlanTable out;
  out.id = table.id;
  out.name = table.name;
  out.capacity = table.capacity;
  return out;
}

}  // namespace

// ---------------------------------------------------------------- notifier

void RecentlyClosedTableNotifier::markClosed(const QString& tableId, Clock* clock) {
  closedTable() = {tableId, clockOr(clock).steadyMs()};
}

std::optional<QString> RecentlyClosedTableNotifier::recentlyClosedTableId(Clock* clock) {
  const Closed& closed = closedTable();
  if (!closed.tableId) return std::nullopt;
  // Steady time is used so that a change of the wall clock cannot stretch or cut the window. The
  // limit is inclusive: 8000 ms after the closing the id is still returned, at 8001 ms it is not.
  const qint64 elapsed = clockOr(clock).steadyMs() - closed.atMs;
  if (elapsed > kWindowMs) return std::nullopt;
  return closed.tableId;
}

void RecentlyClosedTableNotifier::resetForTesting() { closedTable() = {}; }

// ---------------------------------------------------------------- states

std::vector<TablePlanLocation> TablePlanLoaded::visibleLocations() const {
  // "all" is a reserved value, not a location id. A selected id that the plan no longer contains
  // gives an empty list, not a fallback to all locations.
  if (selectedLocationId == QLatin1String("all")) return locations;
  std::vector<TablePlanLocation> out;
  for (const TablePlanLocation& location : locations) {
    if (location.id == selectedLocationId) out.push_back(location);
  }
  return out;
}

std::vector<TablePlanTable> TablePlanLoaded::visibleTables() const {
  std::vector<TablePlanTable> out;
  for (const TablePlanLocation& location : visibleLocations()) {
    out.insert(out.end(), location.tables.begin(), location.tables.end());
  }
  return out;
}

QString toString(const TablePlanState& state) {
  if (std::holds_alternative<TablePlanInitial>(state)) return QStringLiteral("TablePlanState.initial()");
  if (std::holds_alternative<TablePlanLoading>(state)) return QStringLiteral("TablePlanState.loading()");
  if (std::holds_alternative<TablePlanEmpty>(state)) return QStringLiteral("TablePlanState.empty()");
  if (const auto* error = std::get_if<TablePlanError>(&state)) {
    return QStringLiteral("TablePlanState.error(message: ") + error->message + QLatin1Char(')');
  }
  // The four other alternatives have returned by now, so this get cannot throw. A new alternative
  // in the variant needs its own branch above, or it would end here with bad_variant_access.
  const auto& l = std::get<TablePlanLoaded>(state);
  return RecordTextForm("TablePlanState.loaded")
      .field("rules", l.rules)
      .field("locations", l.locations)
      .field("templateId", l.templateId)
      .field("templateName", l.templateName)
      .field("summary", l.summary)
      .field("selectedLocationId", l.selectedLocationId)
      .field("viewMode", QString::fromLatin1(l.viewMode == TablePlanViewMode::grid ? "grid" : "list"))
      .str();
}

// ---------------------------------------------------------------- cubit

TablePlanCubit::TablePlanCubit(std::shared_ptr<TablePlanService> service, AuthorizationSource authorization,
                               Clock* clock, TimerSource* timers)
    : BaseCubit(TablePlanInitial{}),
      service_(std::move(service)),
      authorization_(std::move(authorization)),
      clock_(clock),
      timers_(timers) {}

// Waiting fetches and armed timers hold copies of this flag and check it before they touch
// members.
TablePlanCubit::~TablePlanCubit() { *alive_ = false; }

QCoro::Task<void> TablePlanCubit::load() {
  emit(TablePlanLoading{});
  co_await fetch();
}

// Emits no loading state, so the current plan stays visible during the read and fetch can still
// take the location and view mode from it.
QCoro::Task<void> TablePlanCubit::refresh() { co_await fetch(); }

void TablePlanCubit::selectLocation(const QString& locationId) {
  const TablePlanLoaded* current = loaded();
  if (!current) return;
  // The state is changed by emitting an altered copy. No request is sent, and the id is not
  // checked against the plan.
  TablePlanLoaded next = *current;
  next.selectedLocationId = locationId;
  emit(std::move(next));
}

void TablePlanCubit::setViewMode(TablePlanViewMode mode) {
  const TablePlanLoaded* current = loaded();
  if (!current) return;
  TablePlanLoaded next = *current;
  next.viewMode = mode;
  emit(std::move(next));
}

// Keeps the order of the reply and moves entries instead of copying them. A location whose tables
// are all dropped stays in the plan with an empty list.
TablePlanResult TablePlanCubit::sanitize(TablePlanResult result) {
  std::vector<TablePlanLocation> locations;
  for (TablePlanLocation& location : result.locations) {
    if (location.id.isEmpty()) continue;
    std::vector<TablePlanTable> tables;
    for (TablePlanTable& table : location.tables) {
      if (!table.id.isEmpty() && !table.name.isEmpty()) tables.push_back(std::move(table));
    }
    location.tables = std::move(tables);
    locations.push_back(std::move(location));
  }
  result.locations = std::move(locations);
  return result;
}

bool TablePlanCubit::applyRecentlyClosedOverride(TablePlanResult& result) const {
  const std::optional<QString> closed = RecentlyClosedTableNotifier::recentlyClosedTableId(clock_);
  if (!closed) return false;
  bool busy = false;
  for (TablePlanLocation& location : result.locations) {
    for (TablePlanTable& table : location.tables) {
      if (table.id != *closed) continue;
      // The status must be read before the next line overwrites the table. When the back-end
      // already reports it as available, the result stays false and no re-read is armed.
      busy = busy || table.status != TableStatus::available;
      table = freeCopy(table);
    }
  }
  return busy;
}

QCoro::Task<void> TablePlanCubit::fetch() {
  std::shared_ptr<bool> alive = alive_;
  // Tickets settle overlapping reads. If read 2 answers first, fetchShown_ becomes 2 and the late
  // read 1 is dropped because 1 < 2; if they answer in order, both are shown.
  const std::uint64_t ticket = ++fetchesStarted_;
  const std::optional<QString> authorization = authorization_ ? authorization_() : std::nullopt;
  if (!authorization) {
    emit(TablePlanError{texts::tables::authorizationMissing()});
    co_return;
  }
  std::shared_ptr<TablePlanService> service = service_;
  std::optional<ApiResult<TablePlanResult>> reply;
  std::optional<TablePlanState> failed;
  try {
    reply = co_await service->getTablePlan(authorization);
  } catch (const http::HttpFailure& failure) {
    // A missing template is an empty plan, not an error. An unreadable reply yields no code, which
    // never equals the constant, so it takes the error branch.
    if (errorCodeOf(failure) == kTemplateNotFound) {
      failed = TablePlanEmpty{};
    } else {
      failed = TablePlanError{ApiErrorHandler::handleHttpError<TablePlanResult>(
          failure, [](const Json& json) { return TablePlanResult::fromJson(json); })};
    }
  } catch (const std::exception&) {
    failed = TablePlanError{texts::tables::planLoadFailed()};
  }
  // Has to come first after the wait: the cubit may be destroyed by now, and the lines below use
  // its members.
  if (!*alive) co_return;
  if (ticket < fetchShown_) co_return;  // a later read has answered already
  fetchShown_ = ticket;
  if (failed) {
    emit(std::move(*failed));
    co_return;
  }
  if (!reply->isSuccess()) {
    // The same code can also arrive in a reply that did not throw, so it is mapped to the empty
    // state here too.
    if (reply->meta && reply->meta->errorCode == kTemplateNotFound) {
      emit(TablePlanEmpty{});
    } else {
      emit(TablePlanError{ApiErrorHandler::getErrorMessage(*reply)});
    }
    co_return;
  }
  TablePlanResult result = sanitize(std::move(*reply->result));
  const bool reread = applyRecentlyClosedOverride(result);
  TablePlanLoaded next;
  next.rules = result.rules.value_or(TablePlanRules{});
  next.locations = std::move(result.locations);
  next.templateId = std::move(result.templateId);
  next.templateName = std::move(result.templateName);
  next.summary = std::move(result.summary);
  // Read after the wait, so a location or view mode chosen while the request was running is kept.
  if (const TablePlanLoaded* current = loaded()) {
    next.selectedLocationId = current->selectedLocationId;
    next.viewMode = current->viewMode;
  }
  emit(std::move(next));
  if (reread) {
    // Shots that have fired are dropped; the rest stop with the holder.
    std::erase_if(rereads_, [](const TimerHandle& handle) { return !handle.isActive(); });
    // Each read that still finds the table busy arms the next one. With instant answers, a closing
    // at 0 s and a read at 1 s lead to reads at 4 s, 7 s and 10 s; the last is past the window, so
    // it shows the back-end's answer and arms nothing.
    rereads_.push_back(timersOr(timers_).singleShot(3000, [this, alive] {
      if (*alive && !isClosed()) unawaited(refresh());
    }));
  }
}

QCoro::Task<OpenTableSessionResult> TablePlanCubit::openTable(int guests, QString tableId) {
  const std::optional<QString> authorization = authorization_ ? authorization_() : std::nullopt;
  if (!authorization) throw TableOpenFailure(texts::tables::authorizationMissing());
  // The local reference keeps the service alive through the wait, even if the cubit is destroyed
  // meanwhile. No member is used after it, so no alive check is needed.
  std::shared_ptr<TablePlanService> service = service_;
  ApiResult<OpenTableSessionResult> reply;
  try {
    const OpenTableSessionRequest body{tableId, guests};
    reply = co_await service->openTableSession(authorization, body);
  } catch (const http::HttpFailure& failure) {
    // Becomes the same exception type as a refused reply, so callers find the text to show in one
    // place.
    throw TableOpenFailure(ApiErrorHandler::handleHttpError<OpenTableSessionResult>(
        failure, [](const Json& json) { return OpenTableSessionResult::fromJson(json); }));
  }
  if (reply.isSuccess()) co_return *reply.result;
  throw TableOpenFailure(ApiErrorHandler::getErrorMessage(reply));
}

}  // namespace oklavo

#include "moc_table_plan_cubit.cpp"
