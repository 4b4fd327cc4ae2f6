/*
 * Translates the table plan, and the requests and replies of table sessions, between C++ structs
 * and JSON. Constant field tables describe most records, and the public members further down pass
 * straight through to them. A plan is read from the outside in: its table reads the locations,
 * each location reads its tables, and an exception at any depth leaves the whole read. Flags and
 * lists get their own stricter readers here, while a table's status falls back to available. The
 * bodies with a single field are written directly, without a field table.
 */
#include "feature/tables/model/table_plan_models.h"

#include "core/model/wire_fields.h"

namespace oklavo {

namespace {

using wire::field;

// The plan's own rules: a flag or a list of another kind fails the plan.
struct PlanFlag : wire::Boolean {
  // Tells three cases apart: no value gives nullopt, a boolean gives its value, and another kind
  // throws. So 1 or "true" is not taken as a flag. The key goes into the message to show which
  // rule was malformed.
  std::optional<bool> read(const Json& object, const char* key) const {
    const Json* value = basketjson::present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) throw JsonReadError(std::string("table plan: ") + key + " is not a flag");
    return value->get<bool>();
  }
};

// Works for an element type that has a static fromJson and a toJson. TablePlanResult uses it for
// locations and TablePlanLocation for tables, which is what makes the read recursive.
template <typename T>
struct PlanList {
  std::optional<std::vector<T>> read(const Json& object, const char* key) const {
    const Json* value = basketjson::present(object, key);
    // An absent list is reported as nullopt, distinct from a present but empty one, which gives an
    // empty vector.
    if (!value) return std::nullopt;
    if (!value->is_array()) throw JsonReadError(std::string("table plan: ") + key + " is not a list");
    std::vector<T> out;
    out.reserve(value->size());
    // The elements keep their JSON order. If one throws, the local vector is dropped with those
    // already read, so a caller does not see a shortened list.
    for (const Json& item : *value) out.push_back(T::fromJson(item));
    return out;
  }
  Json write(const std::vector<T>& items) const {
    // Starting from an explicit array makes an empty vector come out as [] and not as null, which
    // a default Json would be.
    Json out = Json::array();
    for (const T& item : items) out.push_back(item.toJson());
    return out;
  }
};

}  // namespace

TableStatus readTableStatus(const Json& value) {
  // Covers floats as well as integers, so 1.0 counts as occupied. The reservation status reader
  // differs here, as it accepts integers alone.
  if (value.is_number()) {
    const auto number = jsonread::numberAsInt(value);
    if (number == 1) return TableStatus::occupied;
    if (number == 2) return TableStatus::reserved;
    return TableStatus::available;
  }
  if (value.is_string()) {
    const QString name = QString::fromStdString(value.get<std::string>());
    // The whole text has to match apart from case: "OCCUPIED" is occupied, but "occupied " with a
    // trailing space is available.
    if (name.compare(QLatin1String("occupied"), Qt::CaseInsensitive) == 0) return TableStatus::occupied;
    if (name.compare(QLatin1String("reserved"), Qt::CaseInsensitive) == 0) return TableStatus::reserved;
  }
  return TableStatus::available;
}

QString toString(TableStatus status) {
  switch (status) {
    case TableStatus::occupied: return QStringLiteral("TableStatus.occupied");
    case TableStatus::reserved: return QStringLiteral("TableStatus.reserved");
    // Available shares the last return with a value outside the enumerators.
    case TableStatus::available: break;
  }
  return QStringLiteral("TableStatus.available");
}

namespace {

TableStatus tableStatusFromJson(const Json& value) { return readTableStatus(value); }
// Sends the enumerator's own number, so reserved goes out as 2 even if it was read as text.
// Renumbering TableStatus would change the JSON, and readTableStatus compares with the literals 1
// and 2, so the two must stay in step.
Json statusCode(TableStatus status) { return Json(static_cast<int>(status)); }

// The four flags use the strict reader above. The limit is an optional number, so a missing limit
// stays distinct from a limit of 0.
constexpr auto kRules = wire::model<TablePlanRules>(
    "TablePlanRules", field("askGuests", &TablePlanRules::askGuests, PlanFlag{}),
    field("complimentaryApproval", &TablePlanRules::complimentaryApproval, PlanFlag{}),
    field("allowMerge", &TablePlanRules::allowMerge, PlanFlag{}),
    field("allowMove", &TablePlanRules::allowMove, PlanFlag{}),
    field("lineDiscLimit", &TablePlanRules::lineDiscLimit, wire::anyNumber));

// The members are optional, so a figure that was not sent can be told from a real zero.
constexpr auto kSummary = wire::model<TablePlanSummary>(
    "TablePlanSummary", field("openTableCount", &TablePlanSummary::openTableCount),
    field("openTotal", &TablePlanSummary::openTotal, wire::anyNumber),
    field("tableCount", &TablePlanSummary::tableCount),
    field("occupancyRate", &TablePlanSummary::occupancyRate, wire::anyNumber));

// The status needs the custom pair because it is read from a number or a text but written as a
// number. Here guests and openMinutes fall back to 0, whereas capacity and total can stay empty.
constexpr auto kTable = wire::model<TablePlanTable>(
    "TablePlanTable", field("id", &TablePlanTable::id), field("name", &TablePlanTable::name, wire::name),
    field("capacity", &TablePlanTable::capacity),
    field("status", &TablePlanTable::status, wire::Custom<tableStatusFromJson, statusCode>{}),
    field("guests", &TablePlanTable::guests), field("openMinutes", &TablePlanTable::openMinutes),
    field("waiterName", &TablePlanTable::waiterName, wire::name), field("sessionId", &TablePlanTable::sessionId),
    field("basketId", &TablePlanTable::basketId), field("total", &TablePlanTable::total, wire::anyNumber),
    field("reservationName", &TablePlanTable::reservationName, wire::name),
    field("reservationTime", &TablePlanTable::reservationTime));

// The list reader goes through TablePlanTable::fromJson, which the header declares, so this table
// does not depend on standing after kTable.
constexpr auto kLocation = wire::model<TablePlanLocation>(
    "TablePlanLocation", field("id", &TablePlanLocation::id), field("name", &TablePlanLocation::name, wire::name),
    field("tables", &TablePlanLocation::tables, PlanList<TablePlanTable>{}));

// Rules and summary are optional records: a plan sent without rules leaves the member empty, which
// is not the same as rules with each flag false.
constexpr auto kPlan = wire::model<TablePlanResult>(
    "TablePlanResult", field("templateId", &TablePlanResult::templateId),
    field("templateName", &TablePlanResult::templateName, wire::name),
    field("rules", &TablePlanResult::rules, wire::Nested<TablePlanRules>{}),
    field("summary", &TablePlanResult::summary, wire::Nested<TablePlanSummary>{}),
    field("locations", &TablePlanResult::locations, PlanList<TablePlanLocation>{}));

constexpr auto kOpenRequest =
    wire::model<OpenTableSessionRequest>("OpenTableSessionRequest", field("tableId", &OpenTableSessionRequest::tableId),
                                         field("guests", &OpenTableSessionRequest::guests));

// Both ids are optional, so a reply lacking them still reads without an error and the caller has
// to test them before use.
constexpr auto kOpenResult = wire::model<OpenTableSessionResult>(
    "OpenTableSessionResult", field("sessionId", &OpenTableSessionResult::sessionId),
    field("basketId", &OpenTableSessionResult::basketId));

// Both ids are plain QStrings, so the compiler would not notice swapped members. Each key must
// stay with its own member, as they decide which session survives and which one closes.
constexpr auto kMergeRequest = wire::model<MergeTableSessionsRequest>(
    "MergeTableSessionsRequest", field("survivingSessionId", &MergeTableSessionsRequest::survivingSessionId),
    field("closingSessionId", &MergeTableSessionsRequest::closingSessionId));

}  // namespace

// These members are defined here and not in the header because the field tables are local to this
// source; users of the header then need not include the wire field templates.
TablePlanRules TablePlanRules::fromJson(const Json& json) { return kRules.read(json); }
Json TablePlanRules::toJson() const { return kRules.write(*this); }
QString TablePlanRules::toString() const { return kRules.textForm(*this); }

TablePlanSummary TablePlanSummary::fromJson(const Json& json) { return kSummary.read(json); }
Json TablePlanSummary::toJson() const { return kSummary.write(*this); }
QString TablePlanSummary::toString() const { return kSummary.textForm(*this); }

TablePlanTable TablePlanTable::fromJson(const Json& json) { return kTable.read(json); }
Json TablePlanTable::toJson() const { return kTable.write(*this); }
QString TablePlanTable::toString() const { return kTable.textForm(*this); }

TablePlanLocation TablePlanLocation::fromJson(const Json& json) { return kLocation.read(json); }
Json TablePlanLocation::toJson() const { return kLocation.write(*this); }
QString TablePlanLocation::toString() const { return kLocation.textForm(*this); }

TablePlanResult TablePlanResult::fromJson(const Json& json) { return kPlan.read(json); }
Json TablePlanResult::toJson() const { return kPlan.write(*this); }
QString TablePlanResult::toString() const { return kPlan.textForm(*this); }

Json OpenTableSessionRequest::toJson() const { return kOpenRequest.write(*this); }

OpenTableSessionResult OpenTableSessionResult::fromJson(const Json& json) { return kOpenResult.read(json); }
Json OpenTableSessionResult::toJson() const { return kOpenResult.write(*this); }
QString OpenTableSessionResult::toString() const { return kOpenResult.textForm(*this); }

Json MergeTableSessionsRequest::toJson() const { return kMergeRequest.write(*this); }

// The double braces matter: the inner pair is a key with its value and the outer pair makes the
// object, giving {"targetTableId": "..."}.
Json MoveTableSessionRequest::toJson() const { return Json{{"targetTableId", targetTableId.toStdString()}}; }

// The key is written for false too, so an ordinary close states its choice explicitly.
Json CloseTableSessionRequest::toJson() const { return Json{{"force", force}}; }

Json UpdateGuestCountRequest::toJson() const { return Json{{"guests", guests}}; }

}  // namespace oklavo
