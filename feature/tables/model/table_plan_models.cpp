#include "feature/tables/model/table_plan_models.h"

#include <nlohmann/json.hpp>

#include "core/model/text_form.h"

namespace oklavo {

namespace {

using jsonread::optNumber;
using jsonread::optText;
using jsonread::optTruncatedInt;

const Json* present(const Json& object, const char* key) { return jsonread::firstPresent(object, {key}); }

bool optFlag(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return false;
  if (!value->is_boolean()) throw JsonReadError(std::string("table plan: ") + key + " is not a flag");
  return value->get<bool>();
}

template <typename T>
std::vector<T> optList(const Json& object, const char* key) {
  std::vector<T> out;
  const Json* value = present(object, key);
  if (!value) return out;
  if (!value->is_array()) throw JsonReadError(std::string("table plan: ") + key + " is not a list");
  out.reserve(value->size());
  for (const Json& item : *value) out.push_back(T::fromJson(item));
  return out;
}

template <typename T>
std::optional<T> optRecord(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  return T::fromJson(*value);
}

Json text(const QString& value) { return Json(value.toStdString()); }
Json orNull(const std::optional<QString>& value) { return jsonwrite::orNull(value); }
Json orNull(const std::optional<int>& value) { return jsonwrite::orNull(value); }
Json orNull(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

template <typename T>
Json listJson(const std::vector<T>& items) {
  Json out = Json::array();
  for (const T& item : items) out.push_back(item.toJson());
  return out;
}

}  // namespace

TableStatus readTableStatus(const Json& value) {
  if (value.is_number()) {
    const auto number = jsonread::numberAsInt(value);
    if (number == 1) return TableStatus::occupied;
    if (number == 2) return TableStatus::reserved;
    return TableStatus::available;
  }
  if (value.is_string()) {
    const QString name = QString::fromStdString(value.get<std::string>());
    if (name.compare(QLatin1String("occupied"), Qt::CaseInsensitive) == 0) return TableStatus::occupied;
    if (name.compare(QLatin1String("reserved"), Qt::CaseInsensitive) == 0) return TableStatus::reserved;
  }
  return TableStatus::available;
}

QString toString(TableStatus status) {
  switch (status) {
    case TableStatus::occupied: return QStringLiteral("TableStatus.occupied");
    case TableStatus::reserved: return QStringLiteral("TableStatus.reserved");
    case TableStatus::available: break;
  }
  return QStringLiteral("TableStatus.available");
}

// ---- rules

TablePlanRules TablePlanRules::fromJson(const Json& json) {
  jsonread::requireObject(json, "TablePlanRules");
  TablePlanRules out;
  out.askGuests = optFlag(json, "askGuests");
  out.complimentaryApproval = optFlag(json, "complimentaryApproval");
  out.allowMerge = optFlag(json, "allowMerge");
  out.allowMove = optFlag(json, "allowMove");
  out.lineDiscLimit = optNumber(json, {"lineDiscLimit"});
  return out;
}

Json TablePlanRules::toJson() const {
  Json out = Json::object();
  out["askGuests"] = askGuests;
  out["complimentaryApproval"] = complimentaryApproval;
  out["allowMerge"] = allowMerge;
  out["allowMove"] = allowMove;
  out["lineDiscLimit"] = orNull(lineDiscLimit);
  return out;
}

QString TablePlanRules::toString() const {
  return RecordTextForm("TablePlanRules")
      .field("askGuests", askGuests)
      .field("complimentaryApproval", complimentaryApproval)
      .field("allowMerge", allowMerge)
      .field("allowMove", allowMove)
      .field("lineDiscLimit", lineDiscLimit)
      .str();
}

// ---- summary

TablePlanSummary TablePlanSummary::fromJson(const Json& json) {
  jsonread::requireObject(json, "TablePlanSummary");
  TablePlanSummary out;
  out.openTableCount = optTruncatedInt(json, {"openTableCount"});
  out.openTotal = optNumber(json, {"openTotal"});
  out.tableCount = optTruncatedInt(json, {"tableCount"});
  out.occupancyRate = optNumber(json, {"occupancyRate"});
  return out;
}

Json TablePlanSummary::toJson() const {
  Json out = Json::object();
  out["openTableCount"] = orNull(openTableCount);
  out["openTotal"] = orNull(openTotal);
  out["tableCount"] = orNull(tableCount);
  out["occupancyRate"] = orNull(occupancyRate);
  return out;
}

QString TablePlanSummary::toString() const {
  return RecordTextForm("TablePlanSummary")
      .field("openTableCount", openTableCount)
      .field("openTotal", openTotal)
      .field("tableCount", tableCount)
      .field("occupancyRate", occupancyRate)
      .str();
}

// ---- table

TablePlanTable TablePlanTable::fromJson(const Json& json) {
  jsonread::requireObject(json, "TablePlanTable");
  TablePlanTable out;
  out.id = optText(json, {"id"}).value_or(QString());
  out.name = optText(json, {"name"}).value_or(QString());
  out.capacity = optTruncatedInt(json, {"capacity"});
  if (const Json* status = present(json, "status")) out.status = readTableStatus(*status);
  out.guests = optTruncatedInt(json, {"guests"}).value_or(0);
  out.openMinutes = optTruncatedInt(json, {"openMinutes"}).value_or(0);
  out.waiterName = optText(json, {"waiterName"});
  out.sessionId = optText(json, {"sessionId"});
  out.basketId = optText(json, {"basketId"});
  out.total = optNumber(json, {"total"});
  out.reservationName = optText(json, {"reservationName"});
  out.reservationTime = optText(json, {"reservationTime"});
  return out;
}

Json TablePlanTable::toJson() const {
  Json out = Json::object();
  out["id"] = text(id);
  out["name"] = text(name);
  out["capacity"] = orNull(capacity);
  out["status"] = static_cast<int>(status);
  out["guests"] = guests;
  out["openMinutes"] = openMinutes;
  out["waiterName"] = orNull(waiterName);
  out["sessionId"] = orNull(sessionId);
  out["basketId"] = orNull(basketId);
  out["total"] = orNull(total);
  out["reservationName"] = orNull(reservationName);
  out["reservationTime"] = orNull(reservationTime);
  return out;
}

QString TablePlanTable::toString() const {
  return RecordTextForm("TablePlanTable")
      .field("id", id)
      .field("name", name)
      .field("capacity", capacity)
      .field("status", status)
      .field("guests", guests)
      .field("openMinutes", openMinutes)
      .field("waiterName", waiterName)
      .field("sessionId", sessionId)
      .field("basketId", basketId)
      .field("total", total)
      .field("reservationName", reservationName)
      .field("reservationTime", reservationTime)
      .str();
}

// ---- location

TablePlanLocation TablePlanLocation::fromJson(const Json& json) {
  jsonread::requireObject(json, "TablePlanLocation");
  TablePlanLocation out;
  out.id = optText(json, {"id"}).value_or(QString());
  out.name = optText(json, {"name"}).value_or(QString());
  out.tables = optList<TablePlanTable>(json, "tables");
  return out;
}

Json TablePlanLocation::toJson() const {
  return Json{{"id", text(id)}, {"name", text(name)}, {"tables", listJson(tables)}};
}

QString TablePlanLocation::toString() const {
  return RecordTextForm("TablePlanLocation").field("id", id).field("name", name).field("tables", tables).str();
}

// ---- plan

TablePlanResult TablePlanResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "TablePlanResult");
  TablePlanResult out;
  out.templateId = optText(json, {"templateId"});
  out.templateName = optText(json, {"templateName"});
  out.rules = optRecord<TablePlanRules>(json, "rules");
  out.summary = optRecord<TablePlanSummary>(json, "summary");
  out.locations = optList<TablePlanLocation>(json, "locations");
  return out;
}

Json TablePlanResult::toJson() const {
  Json out = Json::object();
  out["templateId"] = orNull(templateId);
  out["templateName"] = orNull(templateName);
  out["rules"] = rules ? rules->toJson() : Json(nullptr);
  out["summary"] = summary ? summary->toJson() : Json(nullptr);
  out["locations"] = listJson(locations);
  return out;
}

QString TablePlanResult::toString() const {
  return RecordTextForm("TablePlanResult")
      .field("templateId", templateId)
      .field("templateName", templateName)
      .field("rules", rules)
      .field("summary", summary)
      .field("locations", locations)
      .str();
}

// ---- sessions

Json OpenTableSessionRequest::toJson() const {
  Json out = Json::object();
  out["tableId"] = text(tableId);
  out["guests"] = guests;
  return out;
}

OpenTableSessionResult OpenTableSessionResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "OpenTableSessionResult");
  return {optText(json, {"sessionId"}), optText(json, {"basketId"})};
}

Json OpenTableSessionResult::toJson() const {
  return Json{{"sessionId", orNull(sessionId)}, {"basketId", orNull(basketId)}};
}

QString OpenTableSessionResult::toString() const {
  return RecordTextForm("OpenTableSessionResult").field("sessionId", sessionId).field("basketId", basketId).str();
}

Json MoveTableSessionRequest::toJson() const { return Json{{"targetTableId", text(targetTableId)}}; }

Json MergeTableSessionsRequest::toJson() const {
  Json out = Json::object();
  out["survivingSessionId"] = text(survivingSessionId);
  out["closingSessionId"] = text(closingSessionId);
  return out;
}

Json CloseTableSessionRequest::toJson() const { return Json{{"force", force}}; }

Json UpdateGuestCountRequest::toJson() const { return Json{{"guests", guests}}; }

}  // namespace oklavo
